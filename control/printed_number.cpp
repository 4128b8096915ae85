/*
 * Turns a number copied from a product, check digit included, into the control's input and later
 * compares the printed digit with the built one. The caller passes the text to ReadPrintedNumber,
 * gives number.input to the control, and hands both to CheckPrintedNumber, which reads the outputs
 * of that build, so the order matters. A refusal found while reading travels in the PrintedNumber
 * and comes back from the check. OtherReading stands apart and looks only at the control's state.
 */
#include "control/printed_number.h"

#include "core/text.h"
#include "symbologies/ean_prefixed.h"
#include "symbologies/styles.h"

namespace quorvel {

namespace {

// A printed number is short; a long text is shown by its start.
std::string Shown(std::string_view text) {
  constexpr std::size_t kLongest = 40;
  return text.size() <= kLongest ? std::string(text) : std::string(text.substr(0, kLongest)) + "...";
}

std::string WithoutSeparators(std::string_view text) {
  std::string kept;
  for (char c : text)
    if (c != '-' && c != ' ') kept += c;
  return kept;
}

std::string DisplayName(std::int32_t style) {
  const StyleInfo* info = FindStyle(style);
  return info ? std::string(info->display_name) : "style " + std::to_string(style);
}

} // namespace

bool HasCheckDigit(std::int32_t style) {
  return TraitsOf(style).check_digit;
}

std::optional<std::int32_t> StyleForNumber(std::string_view number) {
  // Only the part before '+' is counted, without separators: "978-0-306-40615-7" leaves 13
  // characters and gives qv_EAN_13. Without a '+', find returns npos and substr takes the whole
  // text.
  switch (WithoutSeparators(number.substr(0, number.find('+'))).size()) {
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

PrintedNumber ReadPrintedNumber(std::string_view text, std::int32_t style) {
  PrintedNumber number;
  if (!HasCheckDigit(style)) {
    number.refusal = "a number as printed is for the EAN, UPC, JAN, ISBN, ISSN, ISMN, ITF-14 and DUN-14 "
                     "numbers, not " +
                     DisplayName(style) + "; give the control's input instead";
    return number;
  }
  const std::size_t plus = text.find('+');
  std::string main = WithoutSeparators(text.substr(0, plus));
  const std::string add_on = plus == std::string_view::npos ? "" : std::string(text.substr(plus + 1));
  // At least one character to encode and one check digit; this also keeps back() and pop_back()
  // off an empty string.
  if (main.size() < 2) {
    number.refusal = "wants the number with its check digit, not \"" + Shown(text) + "\"";
    return number;
  }
  // Taken before the check digit and prefix are cut off, as CheckPrintedNumber compares it with
  // the whole build.
  number.printed = main + add_on;
  number.check = main.back();
  main.pop_back();
  // The check digit is already gone, so nine characters here mean ten printed ones.
  if (style == qv_ISBN && main.size() == 9) {
    number.isbn10 = true; // the ten-character book number: its check may be X
    if (number.check == 'x') number.check = 'X';
  } else {
    const std::string prefix = platform::ToUtf8(std::u16string(NumberPrefix(style)));
    if (!prefix.empty() && main.starts_with(prefix)) main.erase(0, prefix.size());
  }
  number.input = main + add_on;
  return number;
}

std::string CheckPrintedNumber(const BarCode& control, const PrintedNumber& number) {
  if (!number.refusal.empty()) return number.refusal;
  // Empty here does not mean accepted: a rejected input shows in ValidInput.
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
  // Length and check digit can agree while other digits differ, so the whole number is compared
  // last.
  if (!number.isbn10 && built != number.printed) return read_otherwise;
  return {};
}

std::string OtherReading(const BarCode& control) {
  const ControlState& state = control.State();
  if (!state.ValidInput || (state.BarCodeStyle != qv_UPC_A && state.BarCodeStyle != qv_UPC_E)) return {};
  const std::string input = platform::ToUtf8(state.BarCodeInput);
  if (input.size() != 12) return {};
  const std::string output = platform::ToUtf8(state.BarCodeOutput);
  const std::string number = output.substr(0, output.find(' '));
  // The split is seven and five: "012345678905" is shown as 0123456 with the add-on 78905.
  return DisplayName(state.BarCodeStyle) + " reads the 12 digits \"" + input + "\" as the UPC-E number " +
         input.substr(0, 7) + " with the add-on " + input.substr(7) + " (" + number +
         (state.BarCodeStyle == qv_UPC_A ? " in UPC-A form" : "") + "), not as the UPC-A number " + input;
}

} // namespace quorvel
