// The reader verifies the modulo-103 check of every Code 128 symbol, and with it each pattern of
// the table that the symbols use: together the rows use all 103 values.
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

ControlState Encode(std::int32_t style, const std::u16string& input) {
  return testing::EncodeStyle(style, input, [](ControlState&) {});
}

std::u16string AllPairs() {
  std::u16string digits;
  for (int v = 0; v < 100; ++v) {
    digits += static_cast<char16_t>(u'0' + v / 10);
    digits += static_cast<char16_t>(u'0' + v % 10);
  }
  return digits;
}

struct ReaderRow {
  std::int32_t style;
  std::u16string input;
  const char* identifier; // "]C1": FNC1 in first position
};

TEST(Code128Reader, ReturnsTheInput) {
  const ReaderRow rows[] = {
      {qv_Code128, u"1234", "]C0"},
      {qv_Code128, u"12345", "]C0"},
      {qv_Code128, u"123", "]C0"},
      {qv_Code128, u"Hello", "]C0"},
      {qv_Code128, u"hello\tworld", "]C0"},
      {qv_Code128,
       u"abc\x01\x02"
       u"de",
       "]C0"},
      {qv_Code128,
       u"a\x01"
       u"b\x02"
       u"c",
       "]C0"},
      {qv_Code128, u"a12345b", "]C0"},
      {qv_Code128, u"ab12345", "]C0"},
      {qv_Code128, u"123456\x01", "]C0"},
      {qv_Code128,
       u"A\x01"
       u"a",
       "]C0"},
      {qv_Code128, u"ab\x01", "]C0"},
      {qv_Code128, std::u16string(u"\0\x7f", 2), "]C0"},
      {qv_Code128, CharacterRange(0, 127), "]C0"},
      // Past a 16-bit product: 400 times "~" (value 94) in set B.
      {qv_Code128, std::u16string(400, u'~'), "]C0"},
      {qv_Code128A, CharacterRange(32, 95) + CharacterRange(0, 31), "]C0"},
      {qv_Code128B, CharacterRange(32, 127), "]C0"},
      {qv_Code128C, AllPairs(), "]C0"},
      {qv_Code128C, u"00", "]C0"},
      {qv_UCC_EAN128, u"1234", "]C1"},
      {qv_UCC_EAN128, u"0112345678901231", "]C1"},
      {qv_UCC_EAN128,
       u"10ab\x01"
       u"12345",
       "]C1"},
      // Mended: start C and FNC1 make a readable empty symbol.
      {qv_UCC_EAN128, u"", "]C1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    const ControlState state = Encode(row.style, row.input);
    ASSERT_TRUE(state.ValidInput);
    const auto reading = ReadModules(state.Modules, Symbology::Code128);
    ASSERT_TRUE(reading.found);
    // FNC1 in first position is told by the identifier, not by the text.
    EXPECT_EQ(reading.text, testing::U8(state.BarCodeOutput));
    EXPECT_EQ(reading.text, testing::U8(row.input));
    EXPECT_EQ(reading.symbology_identifier, row.identifier);
  }
}

TEST(Code128Reader, KnownUnreadable) {
  struct Unreadable {
    std::int32_t style;
    const char* reason;
  };
  // Start, check and stop without a symbol between them: the reader wants at least one.
  const Unreadable rows[] = {
      {qv_Code128, "empty input: start B, check, stop"},
      {qv_Code128A, "empty input: start A, check, stop"},
      {qv_Code128B, "empty input: start B, check, stop"},
      {qv_Code128C, "empty input: start C, check, stop"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    const ControlState state = Encode(row.style, u"");
    ASSERT_TRUE(state.ValidInput);
    ASSERT_EQ(state.Modules.size(), 35u);
    EXPECT_FALSE(ReadModules(state.Modules, Symbology::Code128).found);
  }
}

} // namespace
} // namespace quorvel
