#include "support/encode.h"
#include "support/recording_notifier.h"
#include "support/u16.h"
#include "symbologies/styles.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::RecordingNotifier;

ControlState Encode(std::u16string input, std::int32_t checks, std::int32_t ratio, RecordingNotifier& host) {
  return testing::EncodeStyle(qv_Code11, std::move(input), host, [&](ControlState& s) {
    s.Code11CheckCharacters = checks;
    s.WideNarrowRatio = ratio;
    s.UseCheckCode = false; // has no effect: Code 11 always gets its checks
  });
}

TEST(Code11, CheckCharactersByWeightsThatNeverRestart) {
  struct Row {
    std::u16string input;
    std::int32_t checks;
    std::u16string output;
  };
  const Row rows[] = {
      {u"123-45", qv_Auto, u"123-455"},
      {u"123-45", qv_One, u"123-455"},
      {u"123-45", qv_Two, u"123-4552"},
      // The first digit carries weight 11 for C and 12 for K.
      {u"12345678901", qv_Auto, u"1234567890138"},
      {u"12345678901", qv_One, u"123456789013"},
      // Ten characters are not enough for a second check under qv_Auto.
      {u"1234567890", qv_Auto, u"12345678901"},
      {u"", qv_Auto, u"0"},
      // Check value 10 is the hyphen: 10 x 1 + 0 x 2.
      {u"0-", qv_One, u"0--"},
      {u"0-", qv_Two, u"0--8"},
      // 200 nines: C sums 180900 and K 182705, far beyond a 16-bit sum.
      {std::u16string(200, u'9'), qv_Auto, std::u16string(200, u'9') + u"56"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input) + " checks " + std::to_string(row.checks));
    RecordingNotifier host;
    const ControlState state = Encode(row.input, row.checks, 3, host);
    EXPECT_TRUE(state.ValidInput);
    EXPECT_EQ(state.BarCodeOutput, row.output);
    EXPECT_EQ(state.CheckCode, u"");
    EXPECT_EQ(host.keys, std::vector<std::string>{"ValidInput"});
  }
}

TEST(Code11, SymbolIsStartCharactersAndStopWithGaps) {
  // "1" gets C = 1; start/stop 00110 and "1" 10001 at a ratio of 2, joined by narrow spaces.
  RecordingNotifier host;
  const ControlState state = Encode(u"1", qv_One, 2, host);
  EXPECT_EQ(state.Modules, u"1011001"
                           u"0"
                           u"1101011"
                           u"0"
                           u"1101011"
                           u"0"
                           u"1011001");
}

TEST(Code11, RejectsCharactersOutsideItsSet) {
  RecordingNotifier host;
  const ControlState state = Encode(u"12A", qv_Auto, 3, host);
  EXPECT_FALSE(state.ValidInput);
  EXPECT_EQ(state.Modules, u"");
  EXPECT_EQ(state.BarCodeOutput, u"previous");
  EXPECT_EQ(host.keys, std::vector<std::string>{"ValidInput"});
}

} // namespace
} // namespace quorvel
