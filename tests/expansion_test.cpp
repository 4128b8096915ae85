#include "support/u16.h"
#include "symbologies/encoder.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

struct ExpansionRow {
  const char16_t* input;
  std::int32_t ratio;
  const char16_t* expected;
};

TEST(ExpandElements, NarrowWideAndThreeModuleElements) {
  const ExpansionRow rows[] = {
      {u"010010100", 3, u"100010111011101"},
      {u"010010100", 2, u"100101101101"},
      {u"20000", 3, u"1110101"},
      {u"20000", 2, u"1110101"},
      {u"0x0", 7, u"10001"}, // any other character is wide; any other ratio counts as 3
      {u"", 3, u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    ControlState state;
    state.Modules = row.input;
    state.WideNarrowRatio = row.ratio;
    ExpandElements(state);
    EXPECT_EQ(state.Modules, row.expected);
  }
}

TEST(ExpandWidths, DigitsAreModuleCountsAlternatingFromABar) {
  const std::pair<const char16_t*, const char16_t*> rows[] = {
      {u"111141", u"101011110"},
      {u"1111411", u"1010111101"},
      {u"102", u"111"}, // a zero still takes its place in the alternation
      {u"1a2", u"111"}, // non-digits count as zero
      {u"", u""},
  };
  for (const auto& [input, expected] : rows) {
    SCOPED_TRACE(testing::U8(input));
    ControlState state;
    state.Modules = input;
    ExpandWidths(state);
    EXPECT_EQ(state.Modules, expected);
  }
}

} // namespace
} // namespace quorvel
