// Decoding our Codabar symbols with an independent reader proves the tables and the frame.
#include "support/encode.h"
#include "support/reader.h"
#include "support/recording_notifier.h"
#include "support/u16.h"
#include "symbologies/styles.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::ReadModules;
using testing::Symbology;

// Gives each test its own start, end and ratio. The fields are set in a callback handed to
// EncodeStyle, so whatever else the state holds comes from that helper.
ControlState Encode(std::int32_t style, std::u16string input, std::int32_t start, std::int32_t end,
                    std::int32_t ratio) {
  return testing::EncodeStyle(style, std::move(input), [&](ControlState& s) {
    s.CodabarStart = start;
    s.CodabarEnd = end;
    s.WideNarrowRatio = ratio;
  });
}

TEST(CodabarReader, ReturnsStartDataAndStop) {
  struct Row {
    std::u16string input;
    std::int32_t start, end, ratio;
  };
  // The last row has 16 + 16 + 8 = 40 characters, the longest input that the encoder accepts.
  std::vector<Row> rows = {
      {u"123456", qv_CodeA, qv_CodeB, 3},
      {u"0123456789-$:/.+", qv_CodeA, qv_CodeB, 3},
      {u"0123456789-$:/.+", qv_CodeC, qv_CodeD, 2},
      {u"78", qv_CodeA, qv_CodeA, 3},
      {std::u16string(u"0123456789-$:/.+0123456789-$:/.+01234567"), qv_CodeD, qv_CodeC, 3},
  };
  // Tries all 16 pairs of start and stop. The loop relies on qv_CodeA to qv_CodeD being
  // consecutive integers.
  for (std::int32_t start = qv_CodeA; start <= qv_CodeD; ++start)
    for (std::int32_t end = qv_CodeA; end <= qv_CodeD; ++end)
      rows.push_back({u"31415", start, end, 2});

  for (const auto& row : rows) {
    const std::string letters = "ABCD";
    SCOPED_TRACE(testing::U8(row.input) + " ratio " + std::to_string(row.ratio));
    const ControlState state = Encode(qv_Codabar, row.input, row.start, row.end, row.ratio);
    // ASSERT leaves the whole test at the first bad row, so later rows do not run.
    ASSERT_TRUE(state.ValidInput);
    const auto reading = ReadModules(state.Modules, Symbology::Codabar, {.codabar_start_stop = true});
    ASSERT_TRUE(reading.found);
    // BarCodeOutput holds the data alone, while the reader returns the letters as well: u"78" with
    // A and A must read as "A78A". Indexing by row.start needs qv_CodeA to be 0 and qv_CodeD to be
    // 3.
    EXPECT_EQ(reading.text, letters[row.start] + testing::U8(state.BarCodeOutput) + letters[row.end]);
  }
}

// Valid symbols that this reader does not read, each with the reason.
struct Unreadable {
  std::int32_t style;
  std::u16string input;
  const char* reason;
};
const Unreadable kUnreadable[] = {
    {qv_Codabar, u"7", "the reader takes start, one character and stop for a false positive"},
    {qv_CodabarRationalized, u"123456", "without start and stop letters the reader cannot find the symbol"},
    {qv_CodabarRationalized, u"0123456789-$:/.+", "without start and stop letters, as above"},
};

TEST(CodabarReader, KnownUnreadableSymbolsAreNotFound) {
  for (const auto& row : kUnreadable) {
    SCOPED_TRACE(testing::U8(row.input) + ": " + row.reason);
    const ControlState state = Encode(row.style, row.input, qv_CodeA, qv_CodeB, 3);
    // Shows that the encoder accepted the input, so the failed read below cannot come from a
    // rejected one.
    ASSERT_TRUE(state.ValidInput);
    // A reader that learns to read one of these symbols fails here, and the row then belongs in
    // the test above.
    EXPECT_FALSE(ReadModules(state.Modules, Symbology::Codabar, {.codabar_start_stop = true}).found);
  }
}

} // namespace
} // namespace quorvel
