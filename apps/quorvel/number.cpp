#include "apps/quorvel/number.h"

#include "apps/quorvel/units.h"
#include "platform/text.h"
#include "symbologies/ean_prefixed.h"
#include "symbologies/styles.h"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace quorvel::apps {

namespace {

std::string WithoutSeparators(const std::string& text) {
  std::string kept;
  for (char c : text)
    if (c != '-' && c != ' ') kept += c;
  return kept;
}

} // namespace

bool HasCheckDigit(std::int32_t style) {
  return TraitsOf(style).check_digit;
}

std::optional<std::int32_t> StyleForNumber(const std::string& number) {
  const std::string main = WithoutSeparators(number.substr(0, number.find('+')));
  switch (main.size()) {
  case 8:
    return qv_EAN_8;
  case 10:
    return qv_ISBN;
  case 12:
    return qv_UPC_A;
  case 13:
    return qv_EAN_13;
  case 14:
    return qv_ITF;
  default:
    return std::nullopt;
  }
}

NumberInput ParseNumber(const std::string& text, std::int32_t style) {
  if (!HasCheckDigit(style))
    throw CLI::ValidationError(
        "--number", "is for the EAN, UPC, JAN, ISBN, ISSN, ISMN, ITF-14 and DUN-14 numbers, "
                    "not " +
                        std::string(FindStyle(style) ? FindStyle(style)->display_name : "this style") +
                        "; give the input with -d");
  const std::size_t plus = text.find('+');
  std::string main = WithoutSeparators(text.substr(0, plus));
  const std::string add_on = plus == std::string::npos ? "" : text.substr(plus + 1);
  if (main.size() < 2)
    throw CLI::ValidationError("--number",
                               "wants the number with its check digit, not \"" + Shortened(text) + "\"");
  NumberInput number;
  number.check = main.back();
  main.pop_back();
  if (style == qv_ISBN && main.size() == 9) {
    number.isbn10 = true; // the ten-character book number: its check may be X
    if (number.check == 'x') number.check = 'X';
  } else {
    const std::string prefix = platform::ToUtf8(std::u16string(NumberPrefix(style)));
    if (!prefix.empty() && main.starts_with(prefix)) main.erase(0, prefix.size());
  }
  number.input = main + add_on;
  number.printed = WithoutSeparators(text.substr(0, plus)) + add_on;
  return number;
}

std::string CheckNumber(const BarCode& control, const NumberInput& number) {
  if (!control.ValidInput()) return {};
  const std::string computed = platform::ToUtf8(number.isbn10 ? control.ISBNOutput() : control.CheckCode());
  const std::string check = computed.empty() ? ""
                            : number.isbn10  ? computed.substr(computed.size() - 1)
                                             : computed.substr(0, 1);
  std::string built;
  for (char c : platform::ToUtf8(control.BarCodeOutput()))
    if (c >= '0' && c <= '9') built += c;
  // A build of another length read the number in a way of its own; say that before the digit.
  const std::string read_otherwise = "it reads the number as " + platform::ToUtf8(control.BarCodeOutput()) +
                                     "; is it a number of this style?";
  if (!number.isbn10 && built.size() != number.printed.size()) return read_otherwise;
  if (!check.empty() && check[0] != number.check)
    return "check digit should be " + check + ", not " + std::string(1, number.check);
  if (!number.isbn10 && built != number.printed) return read_otherwise;
  return {};
}

} // namespace quorvel::apps
