#include "support/encode.h"
#include "support/recording_notifier.h"
#include "support/u16.h"
#include "symbologies/code128.h"
#include "symbologies/styles.h"

#include <gtest/gtest.h>
#include <vector>

namespace quorvel {
namespace {

using testing::RecordingNotifier;
using Values = std::vector<int>;

ControlState Encode(std::int32_t style, std::u16string input, RecordingNotifier& host) {
  return testing::EncodeStyle(style, std::move(input), host, [](ControlState& s) {
    s.UseCheckCode = false; // no effect: the check symbol is always there
    s.Modules = u"previous modules";
  });
}

// Reads a module string back into symbol values, start first and check last, through the pattern
// table (which the reader round trip verifies). Fails on a malformed symbol.
Values SymbolValues(std::u16string_view modules) {
  std::u16string widths;
  for (std::size_t i = 0; i < modules.size();) {
    std::size_t run = 1;
    while (i + run < modules.size() && modules[i + run] == modules[i])
      ++run;
    widths += static_cast<char16_t>(u'0' + run);
    i += run;
  }
  Values values;
  if (widths.size() < 13 || (widths.size() - 7) % 6 != 0 || widths.substr(widths.size() - 7) != u"2331112") {
    ADD_FAILURE() << "not start, symbols and stop";
    return values;
  }
  const std::u16string start = widths.substr(0, 6);
  values.push_back(start == u"211412" ? 103 : start == u"211214" ? 104 : start == u"211232" ? 105 : -1);
  for (std::size_t i = 6; i + 7 < widths.size(); i += 6) {
    int value = -1;
    for (int v = 0; v <= 102 && value < 0; ++v)
      if (Code128Patterns().substr(static_cast<std::size_t>(v) * 6, 6) == widths.substr(i, 6)) value = v;
    values.push_back(value);
  }
  return values;
}

std::u16string AutomaticSets(std::u16string_view input) {
  return ChooseCode128Sets(input, CharacterRange(32, 95) + CharacterRange(0, 31), CharacterRange(32, 127));
}

struct WorkedRow {
  std::int32_t style;
  std::u16string input;
  const char16_t* letters; // null where no automatic choice is made
  Values values;           // start, symbols, check
};

TEST(Code128, WorkedExamples) {
  const WorkedRow rows[] = {
      {qv_Code128, u"1234", u"CCCC", {105, 12, 34, 82}},
      {qv_Code128, u"12345", u"ACCCC", {103, 17, 99, 23, 45, 52}},
      {qv_Code128, u"123", u"AAA", {103, 17, 18, 19, 7}},
      {qv_Code128, u"Hello", u"BBBBB", {104, 40, 69, 76, 76, 79, 76}},
      {qv_Code128,
       u"hello\tworld",
       u"BBBBBABBBBB",
       {104, 72, 69, 76, 76, 79, 98, 73, 87, 79, 82, 76, 68, 39}},
      {qv_Code128,
       u"abc\x01\x02"
       u"de",
       u"BBBAABB",
       {104, 65, 66, 67, 101, 65, 66, 100, 68, 69, 93}},
      {qv_UCC_EAN128, u"1234", u"CCCC", {105, 102, 12, 34, 24}},
      {qv_Code128A, u"", nullptr, {103, 0}},
      {qv_Code128B, u"", nullptr, {104, 1}},
      {qv_Code128C, u"", nullptr, {105, 2}},
      // Mended: the empty automatic symbol starts in set B, UCC/EAN-128 in set C before its FNC1.
      {qv_Code128, u"", u"", {104, 1}},
      {qv_UCC_EAN128, u"", u"", {105, 102, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    RecordingNotifier host;
    const ControlState state = Encode(row.style, row.input, host);
    ASSERT_TRUE(state.ValidInput);
    if (row.letters) {
      EXPECT_EQ(AutomaticSets(row.input), row.letters);
    }
    EXPECT_EQ(SymbolValues(state.Modules), row.values);
    EXPECT_EQ(state.Modules.size(), 11 * row.values.size() + 13);
    EXPECT_EQ(state.BarCodeOutput, row.input);
    EXPECT_EQ(state.CheckCode, u"");
    EXPECT_EQ(host.keys, std::vector<std::string>{"ValidInput"});
  }
}

// Set choice, SHIFT and switches worked by the rules; the reader tier verifies the checks.
TEST(Code128, SetChoiceShiftAndSwitches) {
  const WorkedRow rows[] = {
      {qv_Code128, u"\x7f", u"B", {104, 95}},
      {qv_Code128, std::u16string(u"\0", 1), u"A", {103, 64}},
      {qv_Code128, u"\x1f", u"A", {103, 95}},
      {qv_Code128, u"AB\x01", u"AAA", {103, 33, 34, 65}},
      {qv_Code128,
       u"a\x01"
       u"b",
       u"BAB",
       {104, 65, 98, 65, 66}},
      {qv_Code128,
       u"a\x01\x02"
       u"b",
       u"BAAB",
       {104, 65, 101, 65, 66, 100, 66}},
      // A lone character of the other set at the end is reached by a switch.
      {qv_Code128, u"ab\x01", u"BBA", {104, 65, 66, 101, 65}},
      {qv_Code128,
       u"A\x01"
       u"a",
       u"AAB",
       {103, 33, 65, 100, 65}},
      // The exception counter runs on: the second exception moves the segment to set A, so the
      // letters after it are the exceptions of set A; the encoder still shifts for each single one.
      {qv_Code128,
       u"a\x01"
       u"b\x02"
       u"c",
       u"BABAB",
       {104, 65, 98, 65, 66, 98, 66, 67}},
      // Odd digit runs leave their first digit to the surrounding set, wherever they stand.
      {qv_Code128, u"a12345b", u"BBCCCCB", {104, 65, 17, 99, 23, 45, 100, 66}},
      {qv_Code128, u"ab12345", u"BBBCCCC", {104, 65, 66, 17, 99, 23, 45}},
      {qv_Code128, u"ab123", u"BBBBB", {104, 65, 66, 17, 18, 19}},
      {qv_Code128, u"1234ab", u"CCCCBB", {105, 12, 34, 100, 65, 66}},
      {qv_Code128, u"1234A", u"CCCCA", {105, 12, 34, 101, 33}},
      {qv_Code128, u"123456\x01", u"CCCCCCA", {105, 12, 34, 56, 101, 65}},
      {qv_UCC_EAN128, u"ab", u"BB", {104, 102, 65, 66}},
      {qv_Code128A, u"AB\x01", nullptr, {103, 33, 34, 65}},
      {qv_Code128B, u"ab\x7f", nullptr, {104, 65, 66, 95}},
      {qv_Code128C, u"001299", nullptr, {105, 0, 12, 99}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    RecordingNotifier host;
    const ControlState state = Encode(row.style, row.input, host);
    ASSERT_TRUE(state.ValidInput);
    if (row.letters) {
      EXPECT_EQ(AutomaticSets(row.input), row.letters);
    }
    Values values = SymbolValues(state.Modules);
    ASSERT_FALSE(values.empty());
    values.pop_back();
    EXPECT_EQ(values, row.values);
  }
}

TEST(Code128, Rejections) {
  struct Row {
    std::int32_t style;
    std::u16string input;
    std::u16string modules; // as the encoder leaves them
    std::vector<std::string> keys;
  };
  const Row rows[] = {
      {qv_Code128A, u"a", u"", {"ValidInput"}},
      {qv_Code128B, u"\x01", u"", {"ValidInput"}},
      {qv_Code128C, u"12a4", u"", {"ValidInput"}},
      {qv_Code128C, u"123", u"", {"ValidInput", "ValidInput"}},
      // The automatic styles validate before emptying the modules.
      {qv_Code128, u"\u00e9", u"previous modules", {"ValidInput"}},
      {qv_UCC_EAN128, u"\x80", u"previous modules", {"ValidInput"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    RecordingNotifier host;
    const ControlState state = Encode(row.style, row.input, host);
    EXPECT_FALSE(state.ValidInput);
    EXPECT_EQ(state.Modules, row.modules);
    EXPECT_EQ(state.BarCodeOutput, u"previous");
    EXPECT_EQ(host.keys, row.keys);
  }
}

} // namespace
} // namespace quorvel
