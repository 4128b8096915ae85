#include "support/encode.h"
#include "support/recording_notifier.h"
#include "support/u16.h"
#include "symbologies/styles.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::RecordingNotifier;

ControlState Encode(std::u16string input, bool use_check, std::int32_t ratio, RecordingNotifier& host) {
  return testing::EncodeStyle(qv_MSI_Plessey, std::move(input), host, [&](ControlState& s) {
    s.UseCheckCode = use_check;
    s.WideNarrowRatio = ratio;
  });
}

TEST(Msi, CheckDigitDoublesEvenPositionsFromTheLeft) {
  struct Row {
    std::u16string input;
    bool use_check;
    std::u16string check;
    std::u16string output;
  };
  const Row rows[] = {
      {u"123", true, u"2", u"1232"}, // the published scheme would give 0
      {u"1234567", true, u"0", u"12345670"},
      // 2 x 5 stays 10 and is not reduced to its digit sum 1.
      {u"05", true, u"0", u"050"},
      {u"", true, u"0", u"0"},
      {u"123", false, u"", u"123"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    RecordingNotifier host;
    const ControlState state = Encode(row.input, row.use_check, 3, host);
    EXPECT_TRUE(state.ValidInput);
    EXPECT_EQ(state.CheckCode, row.check);
    EXPECT_EQ(state.BarCodeOutput, row.output);
    // Start and stop take 9 modules, every digit 16 (four wide elements of 3, four narrow), the
    // check digit included.
    EXPECT_EQ(state.Modules.size(), 9 + row.output.size() * 16);
  }
}

TEST(Msi, DigitsAreTheirBitsFromTheMostSignificant) {
  RecordingNotifier host;
  // Start "10", digit 1 as bits 0001, stop "010"; wide elements of 2 modules.
  EXPECT_EQ(Encode(u"1", false, 2, host).Modules, u"1101001001001101001");
  // Start and stop alone at a ratio of 3.
  EXPECT_EQ(Encode(u"", false, 3, host).Modules, u"111010001");
}

TEST(Msi, RejectsCharactersOutsideItsSet) {
  RecordingNotifier host;
  const ControlState state = Encode(u"12-3", true, 3, host);
  EXPECT_FALSE(state.ValidInput);
  EXPECT_EQ(state.Modules, u"");
  EXPECT_EQ(state.CheckCode, u"");
  EXPECT_EQ(state.BarCodeOutput, u"previous");
  EXPECT_EQ(host.keys, std::vector<std::string>{"ValidInput"});
}

} // namespace
} // namespace quorvel
