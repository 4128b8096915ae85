// The reader decodes the interleaved symbols; where the check digit is the GS1 one (weights 3, 1)
// it verifies it too. It knows neither Industrial, IATA nor Matrix 2 of 5.
#include "support/encode.h"
#include "support/reader.h"
#include "support/recording_notifier.h"
#include "support/u16.h"
#include "symbologies/styles.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::ReadModules;
using testing::Symbology;

// A row names only the options it changes; with {} the symbol has a check digit, no zero padding
// and a wide to narrow ratio of 3.
struct Options {
  bool use_check = true;
  bool add_zero = false;
  std::int32_t ratio = 3;
};

ControlState Encode(std::int32_t style, const std::u16string& input, Options options) {
  return testing::EncodeStyle(style, input, [&](ControlState& s) {
    s.UseCheckCode = options.use_check;
    s.Add0ToInt25 = options.add_zero;
    s.WideNarrowRatio = options.ratio;
  });
}

// Drops the separators that only the printed text carries, as the reader returns bare digits: 1 23
// 45678 90123 1 becomes 12345678901231. The text comes by value, so erasing leaves the caller's
// string alone.
std::string DigitsOf(std::u16string text) {
  std::erase_if(text, [](char16_t c) { return c < u'0' || c > u'9'; });
  return testing::U8(text);
}

struct ReaderRow {
  std::int32_t style;
  std::u16string input;
  Options options;
  bool gs1_check; // the last digit is a check digit with weights 3, 1
};

TEST(TwoOfFiveReader, ReturnsTheDigitsOfTheOutput) {
  const ReaderRow rows[] = {
      {qv_Interleaved25, u"123456", {.use_check = false}, false},
      {qv_Interleaved25, u"0123456789", {.use_check = false, .ratio = 2}, false},
      {qv_Interleaved25, u"12345", {}, true},
      {qv_Interleaved25, u"1234", {.add_zero = true}, true},                       // 012348
      {qv_Interleaved25, u"12345", {.use_check = false, .add_zero = true}, false}, // 012345
      {qv_Interleaved25, u"9876543210987", {.ratio = 2}, true},
      {qv_ITF, u"1234567890123", {}, true},
      {qv_ITF, u"0000000000000", {.use_check = false}, true},
      {qv_DUN14, u"1234567890123", {.use_check = false}, true},
      {qv_DUN14, u"9501234567890", {.ratio = 2}, true},
      {qv_OPC_Code, u"123456789", {}, false},
      {qv_IdentCode, u"56310243031", {}, false},
      {qv_LeitCode, u"2134807501640", {}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    const ControlState state = Encode(row.style, row.input, row.options);
    ASSERT_TRUE(state.ValidInput);
    // The reader may verify the last digit only where it follows the weights 3, 1. The OPC row
    // 123456789 carries 7, while those weights sum to 95 and would ask for 5, so verifying would
    // turn a good symbol down.
    const auto reading = ReadModules(state.Modules, Symbology::Itf, {.itf_check_sum = row.gs1_check});
    ASSERT_TRUE(reading.found);
    EXPECT_EQ(reading.text, DigitsOf(state.BarCodeOutput));
  }
}

TEST(TwoOfFiveReader, ItfWithEighteenDigitsIsTwoReadableSymbols) {
  const ControlState state = Encode(qv_ITF, u"123456789012301234", {});
  ASSERT_TRUE(state.ValidInput);
  // Each part gets its own check digit: 13 + 1 digits are 7 pairs, 7 * 18 + 9 = 135 modules, and 5
  // + 1 digits are 3 pairs, 63 modules, with 27 light ones between.
  ASSERT_EQ(state.Modules.size(), 135u + 27 + 63);
  const auto first = ReadModules(state.Modules.substr(0, 135), Symbology::Itf, {.itf_check_sum = true});
  const auto second = ReadModules(state.Modules.substr(135 + 27), Symbology::Itf, {.itf_check_sum = true});
  ASSERT_TRUE(first.found);
  ASSERT_TRUE(second.found);
  EXPECT_EQ(first.text, "12345678901231");
  EXPECT_EQ(second.text, "012348");
  // CheckCode ends up with the second part's digit, 8; the first part's 1 is not kept there.
  EXPECT_EQ(second.text.substr(5), testing::U8(state.CheckCode));
}

TEST(TwoOfFiveReader, KnownUnreadable) {
  struct Unreadable {
    std::int32_t style;
    std::u16string input;
    Options options;
    const char* reason;
  };
  const Unreadable rows[] = {
      {qv_Interleaved25, u"1234", {.use_check = false}, "the reader wants at least 6 digits"},
      {qv_Interleaved25, u"", {.use_check = false}, "start and stop only"},
      {qv_Interleaved25, u"", {.add_zero = true}, "the reader wants at least 6 digits (00)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    const ControlState state = Encode(row.style, row.input, row.options);
    ASSERT_TRUE(state.ValidInput);
    // Valid input and non-empty modules are required first, so that the miss below is down to the
    // reader and not to an encode that drew nothing.
    ASSERT_FALSE(state.Modules.empty());
    EXPECT_FALSE(ReadModules(state.Modules, Symbology::Itf).found);
  }
}

} // namespace
} // namespace quorvel
