/*
 * Runs the styles that put a fixed prefix before the user's digits through their encoders and
 * compares the resulting state with worked values. One table holds accepted inputs with their
 * output text, check digit, book notation and symbol width; the other holds inputs that must be
 * refused. Both go through a shared helper and count the notifications the host receives, which
 * shows at which stage an input was turned down.
 */
#include "support/encode.h"
#include "support/recording_notifier.h"
#include "support/u16.h"
#include "symbologies/styles.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::RecordingNotifier;

ControlState Encode(std::int32_t style, std::u16string input, RecordingNotifier& host) {
  return testing::EncodeStyle(style, std::move(input), host,
                              [](ControlState& s) { s.AutoSize = qv_TwoPixels; });
}

TEST(EanPrefixed, PrefixCheckDigitAndBookNotation) {
  struct Row {
    std::int32_t style;
    std::u16string input;
    std::u16string output, check, isbn;
    std::size_t modules;
  };
  // Widths add up from the parts: an EAN-13 has 95 modules and an EAN-8 has 67. A two-digit add-on
  // brings a gap of 10 and 20 modules, so 95 becomes 125; a five-digit one brings 10 and 47,
  // giving 152. In the ISMN row the weighted sum is 210, which leaves 1 modulo 11, hence the check
  // character X.
  const Row rows[] = {
      // The EAN check and the book number's own check are independent: 7 and 2.
      {qv_ISBN, u"030640615", u"9780306406157", u"7", u"0-306406-15-2", 95},
      {qv_ISBN, u"03064061512", u"9780306406157 12", u"7", u"0-306406-15-2", 125},
      {qv_ISBN, u"03064061512345", u"9780306406157 12345", u"7", u"0-306406-15-2", 152},
      // Sum 22 is divisible by 11: check character 0, digits 8 and 9 grouped as "06".
      {qv_ISBN, u"100000006", u"9781000000061", u"1", u"1-000000-06-0", 95},
      {qv_ISMN, u"123456789", u"9791234567896", u"6", u"1-234567-89-X", 95},
      {qv_ISSN, u"123456700", u"9771234567003", u"3", u"1-234567-00-8", 95},
      {qv_JAN13, u"1234567890", u"4912345678904", u"4", u"", 95},
      {qv_JAN13, u"123456789012", u"4912345678904 12", u"4", u"", 125},
      {qv_JAN8, u"12345", u"49123456", u"6", u"", 67},
      {qv_JAN8, u"1234512", u"49123456 12", u"6", u"", 97},
      {qv_JAN8, u"1234512345", u"49123456 12345", u"6", u"", 124},
      {qv_EAN_99, u"1234567890", u"9912345678909", u"9", u"", 95},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(FindStyle(row.style)->display_name) + " " + testing::U8(row.input));
    RecordingNotifier host;
    const ControlState state = Encode(row.style, row.input, host);
    EXPECT_TRUE(state.ValidInput);
    EXPECT_EQ(state.BarCodeOutput, row.output);
    EXPECT_EQ(state.CheckCode, row.check);
    EXPECT_EQ(state.ISBNOutput, row.isbn);
    EXPECT_EQ(state.Modules.size(), row.modules);
    // The EAN encoder validates the same input a second time.
    EXPECT_EQ(host.keys, (std::vector<std::string>{"ValidInput", "ValidInput"}));
  }
}

TEST(EanPrefixed, RejectsOtherLengthsAndNonDigits) {
  struct Row {
    std::int32_t style;
    std::u16string input;
    std::size_t notifications; // 1: a character failed validation; 2: the length rule
  };
  // Accepted lengths are the bare number, or that plus two or five digits, so these rows are short
  // or have one or three digits too many.
  const Row rows[] = {
      {qv_ISBN, u"0306406152", 2}, // a book number given with its own check
      {qv_ISBN, u"03064061X", 1},  // "X" is only ever produced
      {qv_ISBN, u"", 2},
      {qv_ISMN, u"12345678", 2},
      {qv_ISSN, u"123456700123", 2},
      {qv_JAN13, u"12345678901", 2},
      {qv_JAN13, u"12345678", 2},
      {qv_JAN8, u"123456", 2},
      {qv_JAN8, u"", 2},
      {qv_EAN_99, u"12345-7890", 1},
      {qv_EAN_99, u"12345678901", 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(FindStyle(row.style)->display_name) + " " + testing::U8(row.input));
    RecordingNotifier host;
    const ControlState state = Encode(row.style, row.input, host);
    EXPECT_FALSE(state.ValidInput);
    EXPECT_EQ(state.Modules, u"");
    // A refusal must leave the output of the earlier symbol in place while no modules remain.
    EXPECT_EQ(state.BarCodeOutput, u"previous");
    EXPECT_EQ(state.CheckCode, u"");
    EXPECT_EQ(state.ISBNOutput, u"");
    EXPECT_EQ(host.keys.size(), row.notifications);
  }
}

} // namespace
} // namespace quorvel
