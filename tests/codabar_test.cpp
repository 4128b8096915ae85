/*
 * Checks the Codabar encoder without a reader, by comparing the state and the recorded
 * notifications with expected values. Encode runs one input through EncodeStyle with a ratio of 3,
 * and the caller's notifier collects the keys. The tests cover which inputs are accepted, how the
 * two styles relate module by module, and start or stop values out of range.
 */
#include "support/encode.h"
#include "support/recording_notifier.h"
#include "support/u16.h"
#include "symbologies/styles.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::RecordingNotifier;

ControlState Encode(std::int32_t style, std::u16string input, RecordingNotifier& host,
                    std::int32_t start = qv_CodeA, std::int32_t end = qv_CodeB) {
  return testing::EncodeStyle(style, std::move(input), host, [&](ControlState& s) {
    s.CodabarStart = start;
    s.CodabarEnd = end;
    s.WideNarrowRatio = 3;
    // Requested on purpose: the first test expects CheckCode to stay empty all the same.
    s.UseCheckCode = true;
  });
}

TEST(Codabar, AcceptsOneToFortyCharactersOfItsSet) {
  struct Row {
    std::int32_t style;
    std::u16string input;
    bool valid;
    std::vector<std::string> notified;
  };
  // A wrong length, 0 or 41 characters, notifies twice, while a character outside the set notifies
  // once, just as valid input does.
  const std::vector<std::string> once{"ValidInput"}, twice{"ValidInput", "ValidInput"};
  const Row rows[] = {
      {qv_Codabar, u"123456", true, once},
      {qv_Codabar, u"7", true, once},
      {qv_Codabar, std::u16string(40, u'$'), true, once},
      {qv_Codabar, std::u16string(41, u'$'), false, twice},
      {qv_Codabar, u"", false, twice},
      {qv_CodabarRationalized, u"", false, twice},
      {qv_CodabarRationalized, std::u16string(41, u'1'), false, twice},
      // Start and stop letters come only from CodabarStart and CodabarEnd.
      {qv_Codabar, u"A123B", false, once},
      {qv_Codabar, u"12 3", false, once},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    // A new notifier for each row keeps the keys of earlier rows out of the comparison.
    RecordingNotifier host;
    const ControlState state = Encode(row.style, row.input, host);
    EXPECT_EQ(state.ValidInput, row.valid);
    // Rejected input must leave the output at "previous" rather than clear it, although Modules
    // does end up empty.
    EXPECT_EQ(state.BarCodeOutput, row.valid ? row.input : u"previous");
    EXPECT_EQ(state.Modules.empty(), !row.valid);
    EXPECT_EQ(state.CheckCode, u"");
    EXPECT_EQ(host.keys, row.notified);
  }
}

TEST(Codabar, RationalizedIsTheDataWithoutStartStopOrLeadingGap) {
  // Start A and stop B of the standard at a ratio of 3, each joined to the data by a narrow space.
  const std::u16string start_a = u"1011100010001", stop_b = u"1000100010111";
  for (const std::u16string input : {u"123456", u"-$:/.+", u"0"}) {
    SCOPED_TRACE(testing::U8(input));
    RecordingNotifier host;
    const ControlState plain = Encode(qv_Codabar, input, host);
    const ControlState rationalized = Encode(qv_CodabarRationalized, input, host);
    EXPECT_EQ(rationalized.Modules.front(), u'1');
    // The plain symbol is thus 13 + 1 + 1 + 13 = 28 modules longer than the rationalized one,
    // whatever the data.
    EXPECT_EQ(plain.Modules, start_a + u"0" + rationalized.Modules + u"0" + stop_b);
    EXPECT_EQ(rationalized.BarCodeOutput, input);
  }
}

TEST(Codabar, StartOrStopOutsideTheLettersIsNoFault) {
  RecordingNotifier host;
  // Neither 7 nor -1 is a letter from A to D. Only validity and output are checked, so the test
  // does not settle which modules are drawn.
  const ControlState state = Encode(qv_Codabar, u"123", host, 7, -1);
  EXPECT_TRUE(state.ValidInput);
  EXPECT_EQ(state.BarCodeOutput, u"123");
}

} // namespace
} // namespace quorvel
