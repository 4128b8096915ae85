/*
 * Runs the Code 93 and full ASCII Code 93 encoders and compares check characters, output text,
 * module patterns and notifications with worked values. The local Encode fixes the options and
 * hands the notifier to the shared helper, so a test can look at both the returned state and the
 * announced keys. Decoding plays no part here: where a row leaves the check characters open, only
 * their agreement with the output text is tested.
 */
#include "support/encode.h"
#include "support/recording_notifier.h"
#include "support/u16.h"
#include "symbologies/code93.h"
#include "symbologies/styles.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::RecordingNotifier;

ControlState Encode(std::int32_t style, std::u16string input, bool use_check, RecordingNotifier& host) {
  return testing::EncodeStyle(style, std::move(input), host, [&](ControlState& s) {
    s.UseCheckCode = use_check;
    s.WideNarrowRatio = 3;
  });
}

// Characters are 9 modules wide. Start (9), two checks (18) and the stop with its closing bar (10)
// make 37; without the checks 19 remain, so "TEST93" takes 54 + 37 = 91.
struct Code93Row {
  std::int32_t style;
  std::u16string input;
  bool use_check;
  bool valid;
  const char16_t* check; // null: not asserted (the reader tier checks it)
  std::u16string output;
  std::size_t modules;
};

// For "1%" the first check is 42 * 1 + 1 * 2 = 44, the shift (%), and the second 44 * 1 + 42 * 2 +
// 1 * 3 = 131, 131 mod 47 = 37, the point. The shift is spelled with three letters in the text but
// is still one character of 9 modules.
TEST(Code93, WorkedExamplesAndRejections) {
  const Code93Row rows[] = {
      {qv_Code93, u"TEST93", true, true, u"+6", u"TEST93+6", 91},
      {qv_Code93, u"CODE-93", true, true, u"8X", u"CODE-938X", 9 * 7 + 37},
      // The first check value is the shift character (%): shown by name.
      {qv_Code93, u"1%", true, true, u"(%).", u"1%(%).", 9 * 2 + 37},
      // The weights of C start again at 1 after 20.
      {qv_Code93, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", true, true, u"00", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ00",
       9 * 26 + 37},
      {qv_Code93, u"", true, true, u"00", u"00", 37},
      {qv_Code93, u"TEST93", false, true, u"", u"TEST93", 9 * 6 + 19},
      {qv_Code93, u"abcd", true, true, nullptr, u"", 9 * 4 + 37},
      {qv_Code93, u"code", true, false, u"", u"previous", 0},
      {qv_Code93Ext, u"Code-93", true, true, u".+", u"Code-93.+", 9 * 10 + 37},
      {qv_Code93Ext, u"", true, true, u"00", u"00", 37},
      {qv_Code93Ext, u"\u00e9", true, false, u"", u"previous", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    RecordingNotifier host;
    const ControlState state = Encode(row.style, row.input, row.use_check, host);
    EXPECT_EQ(state.ValidInput, row.valid);
    if (row.check) {
      EXPECT_EQ(state.CheckCode, row.check);
      EXPECT_EQ(state.BarCodeOutput, row.output);
    } else {
      // The output must still be the input followed by whatever check the encoder reported.
      EXPECT_EQ(state.BarCodeOutput, row.input + state.CheckCode);
    }
    EXPECT_EQ(state.Modules.size(), row.modules);
  }
}

// Characters start at multiples of 9, so the first check after start, "1" and "%" lies at 27. The
// last pattern is 10 long because the stop is the start pattern plus one closing bar.
TEST(Code93, ShiftCheckCharacterIsEncodedAsTheShiftPattern) {
  RecordingNotifier host;
  const ControlState state = Encode(qv_Code93, u"1%", true, host);
  // Start, "1", "%", then C: the (%) widths 312111.
  EXPECT_EQ(state.Modules.substr(9 * 3, 9), u"111011010");
  EXPECT_EQ(state.Modules.substr(0, 9), u"101011110");
  EXPECT_EQ(state.Modules.substr(state.Modules.size() - 10), u"1010111101");
}

// Small letters become "d" plus the capital, while "-" stays itself, unlike in full ASCII Code 39.
TEST(Code93, FullAsciiEncodesItsSpellingWithTheInputAsOutput) {
  RecordingNotifier host;
  const ControlState ext = Encode(qv_Code93Ext, u"Code-93", true, host);
  const ControlState plain = Encode(qv_Code93, u"CdOdDdE-93", true, host);
  EXPECT_EQ(ext.Modules, plain.Modules);
  EXPECT_EQ(ext.CharSet, u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%abcd");
}

// The key lists are compared in order and with repeats, so an added, dropped or moved notification
// fails the row.
TEST(Code93, Notifications) {
  struct Row {
    std::int32_t style;
    std::u16string input;
    std::vector<std::string> keys;
  };
  const Row rows[] = {
      {qv_Code93, u"TEST93", {"ValidInput", "BarCodeOutput"}},
      {qv_Code93, u"test", {"ValidInput"}},
      {qv_Code93Ext, u"Code-93", {"ValidInput", "BarCodeOutput"}},
      // The empty spelling is validated once more by the plain encoder.
      {qv_Code93Ext, u"", {"ValidInput", "ValidInput", "BarCodeOutput"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    RecordingNotifier host;
    Encode(row.style, row.input, true, host);
    EXPECT_EQ(host.keys, row.keys);
  }
}

} // namespace
} // namespace quorvel
