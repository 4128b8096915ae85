// The reader verifies both check characters of every Code 93 symbol and returns the data without
// them, shift pairs decoded to full ASCII.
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

ControlState Encode(std::int32_t style, const std::u16string& input, bool use_check) {
  return testing::EncodeStyle(style, input, [&](ControlState& s) { s.UseCheckCode = use_check; });
}

// The range begins with NUL, so the string has to be carried by its length and never as a
// null-terminated one.
std::u16string AllAscii() {
  return CharacterRange(0, 127);
}

// Input and reading are kept apart because typed shift characters decode to something else:
// "dAdBcA" holds three pairs and reads back as "ab!".
struct ReaderRow {
  std::int32_t style;
  std::u16string input;
  std::u16string read; // what a reader returns
};

// The hundred "%" reach 44100 in the first check sum: the weights 1 to 20 add up to 210, run five
// times, times 42. The strings with an embedded NUL give their length, 11, explicitly, or the
// constructor would stop at the NUL.
TEST(Code93Reader, DecodesDataAndVerifiesBothChecks) {
  const ReaderRow rows[] = {
      {qv_Code93, u"TEST93", u"TEST93"},
      {qv_Code93, u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%",
       u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"},
      {qv_Code93, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {qv_Code93, u"1%", u"1%"},      // C is the shift (%)
      {qv_Code93, u"dAdBcA", u"ab!"}, // shift pairs typed directly
      {qv_Code93, u"X", u"X"},
      // Far past a 16-bit sum: 100 times "%" (value 42).
      {qv_Code93, std::u16string(100, u'%'), std::u16string(100, u'%')},
      {qv_Code93Ext, u"Code-93", u"Code-93"},
      {qv_Code93Ext, AllAscii(), AllAscii()},
      {qv_Code93Ext, std::u16string(u"tab\there\x01\x7f\0", 11), std::u16string(u"tab\there\x01\x7f\0", 11)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    const ControlState state = Encode(row.style, row.input, true);
    ASSERT_TRUE(state.ValidInput);
    const auto reading = ReadModules(state.Modules, Symbology::Code93);
    ASSERT_TRUE(reading.found);
    EXPECT_EQ(reading.text, testing::U8(row.read));
  }
}

// Pins the symbols that the encoder makes but the reader refuses, so a change on either side shows
// up here.
TEST(Code93Reader, KnownUnreadable) {
  struct Unreadable {
    std::int32_t style;
    std::u16string input;
    bool use_check;
    // Printed only as the trace of a failing row; nothing is compared with it.
    const char* reason;
  };
  const Unreadable rows[] = {
      {qv_Code93, u"TEST93", false, "the reader insists on the two check characters"},
      {qv_Code93, u"", true, "the reader wants data besides the two check characters"},
      {qv_Code93, u"abcd", true, "shift characters not followed by a letter mean nothing in full ASCII"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    const ControlState state = Encode(row.style, row.input, row.use_check);
    ASSERT_TRUE(state.ValidInput);
    // Without modules the reader would find nothing in any case, and the expectation below would
    // pass for the wrong reason.
    ASSERT_FALSE(state.Modules.empty());
    EXPECT_FALSE(ReadModules(state.Modules, Symbology::Code93).found);
  }
}

} // namespace
} // namespace quorvel
