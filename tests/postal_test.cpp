/*
 * Runs the Postnet and Royal Mail encoders, looked up through FindStyle, on a fresh ControlState
 * and compares what they write back: validity, check character, output text and module string. A
 * recording notifier stands in for the host and shows which property changes were announced.
 * Nothing is drawn here.
 */
#include "support/recording_notifier.h"
#include "support/u16.h"
#include "symbologies/styles.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::RecordingNotifier;

TEST(Postal, CheckCharactersAndBarCodes) {
  // The first three fields after the style's name are input settings and expectations in order:
  // input and use_check go in, while check, output and modules must come out. Postnet modules are
  // 0 or 1, five to a digit; Royal Mail modules run from 0 to 3, four to a character, between a
  // leading 1 and a closing 3.
  struct Row {
    std::int32_t style;
    std::u16string input;
    bool use_check;
    std::u16string check;
    std::u16string output;
    std::u16string modules;
  };
  // The Postnet check digit brings the digit sum up to a multiple of ten: 7 + 8 + 9 = 24 gives 6,
  // and an empty input gives 0.
  const Row rows[] = {
      // Frame bar, the five codes of each digit, frame bar.
      {qv_Postnet, u"12", false, u"", u"12",
       u"1"
       u"00011"
       u"00101"
       u"1"},
      {qv_Postnet, u"", false, u"", u"", u"11"},
      {qv_Postnet, u"", true, u"0", u"0",
       u"1"
       u"11000"
       u"1"},
      {qv_Postnet, u"789", true, u"6", u"7896",
       u"1"
       u"10001"
       u"10010"
       u"10100"
       u"01100"
       u"1"},
      {qv_RoyalMail, u"SN34RD1A", true, u"K", u"SN34RD1AK", u"13030320120132031301203120213212112213"},
      {qv_RoyalMail, u"0", false, u"", u"0", u"100333"},
      {qv_RoyalMail, u"", false, u"", u"", u"13"},
      // Both sums 0 count as 6: row and column 5, the last character.
      {qv_RoyalMail, u"", true, u"Z", u"Z",
       u"1"
       u"3300"
       u"3"},
      {qv_RoyalMail, u"16", false, u"", u"16",
       u"1"
       u"0213"
       u"0123"
       u"3"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    ControlState state;
    state.BarCodeStyle = row.style;
    state.BarCodeInput = row.input;
    state.UseCheckCode = row.use_check;
    state.WideNarrowRatio = 2;
    RecordingNotifier host;
    FindStyle(row.style)->encoder(state, host);
    EXPECT_TRUE(state.ValidInput);
    EXPECT_EQ(state.CheckCode, row.check);
    EXPECT_EQ(state.BarCodeOutput, row.output);
    EXPECT_EQ(state.Modules, row.modules);
    // Exactly one notification is expected, whether or not a check character was added.
    EXPECT_EQ(host.keys, std::vector<std::string>{"ValidInput"});
  }
}

TEST(Postal, PostnetTakesAnyNumberOfDigits) {
  ControlState state;
  state.BarCodeInput = u"555551237";
  state.UseCheckCode = true;
  RecordingNotifier host;
  FindStyle(qv_Postnet)->encoder(state, host);
  EXPECT_EQ(state.BarCodeOutput, u"5555512372");
  // The digits sum to 38, so the check digit is 2. Ten digits of five modules and two frame bars
  // make 52.
  EXPECT_EQ(state.Modules.size(), 52u);
}

TEST(Postal, RejectsCharactersOutsideTheirSets) {
  for (const auto& [style, input] : {std::pair{qv_Postnet, u"12a"}, std::pair{qv_Postnet, u"1 2"},
                                     std::pair{qv_RoyalMail, u"sn34"}, std::pair{qv_RoyalMail, u"SN-34"}}) {
    SCOPED_TRACE(testing::U8(input));
    ControlState state;
    state.BarCodeInput = input;
    state.UseCheckCode = true;
    // A marker that shows a rejected input leaves the earlier output text alone, while the modules
    // and check character end up empty.
    state.BarCodeOutput = u"previous";
    RecordingNotifier host;
    FindStyle(style)->encoder(state, host);
    EXPECT_FALSE(state.ValidInput);
    EXPECT_EQ(state.Modules, u"");
    EXPECT_EQ(state.CheckCode, u"");
    EXPECT_EQ(state.BarCodeOutput, u"previous");
  }
}

} // namespace
} // namespace quorvel
