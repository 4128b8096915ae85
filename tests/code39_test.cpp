/*
 * Runs the Code 39, full ASCII Code 39 and PZN encoders and compares the module string, check
 * character, output text and notifications with values worked out by hand. The tests go through
 * the local Encode, which sets the check and ratio options before the shared helper runs the
 * encoder of the style. The returned state carries the result, while the notifier passed in
 * gathers the property keys in the order they were announced.
 */
#include "support/encode.h"
#include "support/recording_notifier.h"
#include "support/u16.h"
#include "symbologies/code39.h"
#include "symbologies/styles.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::RecordingNotifier;

// At ratio 3 a character is 6 narrow + 3 wide elements = 15 modules, and a gap makes it 16. Start,
// gap and stop take 31, a check character with its gap 16 more, hence 47. At ratio 2 the step is
// 13: "CODE39W" with start and stop is 9 * 13 - 1 = 116.
struct Code39Row {
  std::int32_t style;
  const char16_t* input;
  bool use_check;
  std::int32_t ratio;
  bool valid;
  const char16_t* check;
  const char16_t* output;
  std::size_t modules;
};

ControlState Encode(std::int32_t style, std::u16string input, bool use_check, std::int32_t ratio,
                    RecordingNotifier& host) {
  return testing::EncodeStyle(style, std::move(input), host, [&](ControlState& s) {
    s.UseCheckCode = use_check;
    s.WideNarrowRatio = ratio;
  });
}

// A rejected row expects an empty check, no modules and the output still reading "previous". For
// PZN "100009" the weights 2 to 7 give 2 + 63 = 65, and 65 mod 11 = 10 is written as A.
TEST(Code39, WorkedExamplesAndRejections) {
  const Code39Row rows[] = {
      {qv_Code39, u"CODE39", true, 3, true, u"W", u"CODE39W", 143},
      {qv_Code39, u"CODE39", true, 2, true, u"W", u"CODE39W", 116},
      {qv_Code39, u"CODE 39", true, 3, true, u"R", u"CODE 39R", 16 * 7 + 47},
      {qv_Code39, u"", true, 3, true, u"0", u"0", 47},
      {qv_Code39, u"CODE39", false, 3, true, u"", u"CODE39", 16 * 6 + 31},
      {qv_Code39, u"code39", true, 3, false, u"", u"previous", 0},
      // Check values that are the space and a symbol: sums 38 (space) and 42 (%).
      {qv_Code39, u"Z3", true, 3, true, u" ", u"Z3 ", 16 * 2 + 47},
      {qv_Code39, u"Z7", true, 3, true, u"%", u"Z7%", 16 * 2 + 47},
      {qv_Code39Ext, u"Ab-1", true, 3, true, u"$", u"Ab-1$", 16 * 6 + 47},
      {qv_Code39Ext, u"", true, 3, true, u"0", u"0", 47},
      {qv_Code39Ext, u"\u00e9", true, 3, false, u"", u"previous", 0},
      {qv_PZN, u"123456", true, 3, true, u"2", u"PZN - 1234562", 16 * 7 + 47},
      {qv_PZN, u"100009", true, 3, true, u"A", u"PZN - 100009A", 16 * 7 + 47},
      {qv_PZN, u"123456", false, 3, true, u"", u"PZN - 123456", 16 * 7 + 31},
      {qv_PZN, u"12345", true, 3, false, u"", u"previous", 0},
      {qv_PZN, u"12a456", true, 3, false, u"", u"previous", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    RecordingNotifier host;
    const ControlState state = Encode(row.style, row.input, row.use_check, row.ratio, host);
    EXPECT_EQ(state.ValidInput, row.valid);
    EXPECT_EQ(state.CheckCode, row.check);
    EXPECT_EQ(state.BarCodeOutput, row.output);
    EXPECT_EQ(state.Modules.size(), row.modules);
  }
}

TEST(Code39, SymbolIsStartCharactersCheckAndStopWithGaps) {
  RecordingNotifier host;
  const ControlState state = Encode(qv_Code39, u"A", true, 2, host);
  // start * , gap, A, gap, check A (value 10), gap, stop *; wide = 2 modules.
  const std::u16string star = u"100101101101", a = u"110101001011";
  EXPECT_EQ(state.Modules, star + u"0" + a + u"0" + a + u"0" + star);
  EXPECT_EQ(host.keys, (std::vector<std::string>{"ValidInput", "BarCodeOutput"}));
}

// "-." is spelled /M/N: 40 + 22 + 40 + 23 = 125, and 125 mod 43 = 39 makes the check "$" for both
// inputs.
TEST(Code39, FullAsciiSpellsDashAndDotAsSlashForms) {
  RecordingNotifier host;
  const ControlState ext = Encode(qv_Code39Ext, u"-.", true, 3, host);
  const ControlState plain = Encode(qv_Code39, u"/M/N", true, 3, host);
  EXPECT_EQ(ext.Modules, plain.Modules);
  EXPECT_EQ(ext.CheckCode, plain.CheckCode);
  EXPECT_EQ(ext.BarCodeOutput, u"-." + plain.CheckCode);
  EXPECT_EQ(ext.CharSet, u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%");
}

TEST(Code39, PznWithWrongLengthNotifiesValidInputTwice) {
  RecordingNotifier host;
  Encode(qv_PZN, u"12345", true, 3, host);
  EXPECT_EQ(host.keys, (std::vector<std::string>{"ValidInput", "ValidInput"}));
}

TEST(Code39, LongInputKeepsAWideCheckSum) {
  // 800 times "%" (value 42) pushes a 16-bit sum past 32767; the widened one stays exact.
  RecordingNotifier host;
  const ControlState state = Encode(qv_Code39, std::u16string(800, u'%'), true, 3, host);
  // 800 * 42 = 33600, and 33600 mod 43 = 17, which is the letter H.
  EXPECT_EQ(state.CheckCode,
            std::u16string(1, u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"[(800 * 42) % 43]));
}

} // namespace
} // namespace quorvel
