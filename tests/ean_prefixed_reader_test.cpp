// The prefixed styles are EAN symbols: the reader returns their full number, add-on included.
#include "support/reader.h"
#include "support/recording_notifier.h"
#include "support/u16.h"
#include "symbologies/styles.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::ReadModules;
using testing::Symbology;

// The rows pair the bare number of a style with the same length plus two or five digits, which
// become the add-on. JAN8 takes five digits and so decodes as EAN-8, while the other styles here
// fill an EAN-13.
TEST(EanPrefixedReader, ReadsAsEan13OrEan8) {
  const struct {
    std::int32_t style;
    std::u16string input;
  } rows[] = {
      {qv_JAN13, u"1234567890"},       {qv_JAN13, u"123456789012"},  {qv_EAN_99, u"1234567890"},
      {qv_EAN_99, u"123456789052495"}, {qv_ISBN, u"030640615"},      {qv_ISBN, u"03064061512"},
      {qv_ISMN, u"123456789"},         {qv_ISMN, u"12345678999999"}, {qv_ISSN, u"123456700"},
      {qv_ISSN, u"12345670003"},       {qv_JAN8, u"12345"},          {qv_JAN8, u"1234512"},
      {qv_JAN8, u"1234512345"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(FindStyle(row.style)->display_name) + " " + testing::U8(row.input));
    ControlState state;
    state.BarCodeStyle = row.style;
    state.BarCodeInput = row.input;
    state.AutoSize = qv_OnePixel; // the gap stays 10 modules for every EAN style
    testing::RecordingNotifier host;
    FindStyle(row.style)->encoder(state, host);
    ASSERT_TRUE(state.ValidInput);
    // A space in BarCodeOutput separates the number from its add-on, as in "9780306406157 12".
    // Deriving the flag from it makes the reader insist on an add-on exactly where the encoder
    // reported one, so an add-on that was reported but not drawn fails the test.
    const bool add_on = state.BarCodeOutput.find(u' ') != std::u16string::npos;
    const auto reading = ReadModules(state.Modules, row.style == qv_JAN8 ? Symbology::Ean8 : Symbology::Ean13,
                                     {.require_add_on = add_on});
    ASSERT_TRUE(reading.found);
    EXPECT_EQ(reading.text, testing::U8(state.BarCodeOutput));
  }
}

} // namespace
} // namespace quorvel
