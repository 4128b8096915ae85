// Decoding our EAN and UPC symbols with an independent reader proves the number sets, the parity
// tables, the check digits and the add-ons.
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

struct Row {
  std::int32_t style;
  std::u16string input;
  std::int32_t auto_size = qv_TwoPixels;
};

Symbology ReaderSymbology(std::int32_t style) {
  switch (style) {
  case qv_EAN_8:
    return Symbology::Ean8;
  case qv_UPC_A:
    return Symbology::UpcA;
  case qv_UPC_E:
    return Symbology::UpcE;
  default:
    return Symbology::Ean13;
  }
}

ControlState Encode(const Row& row) {
  return testing::EncodeStyle(row.style, row.input, [&](ControlState& s) {
    s.AutoSize = row.auto_size;
    s.ConvertUPCAtoE = true;
    s.ConvertUPCEtoA = true;
  });
}

std::string Trace(const Row& row) {
  return std::string(FindStyle(row.style)->display_name) + " " + testing::U8(row.input) + " autosize " +
         std::to_string(row.auto_size);
}

// The reader returns what BarCodeOutput holds: the number with its check digit, and with an
// add-on a space and the add-on digits.
void ExpectReadsAsOutput(const std::vector<Row>& rows, bool add_on) {
  for (const auto& row : rows) {
    SCOPED_TRACE(Trace(row));
    const ControlState state = Encode(row);
    ASSERT_TRUE(state.ValidInput);
    const auto reading = ReadModules(state.Modules, ReaderSymbology(row.style), {.require_add_on = add_on});
    ASSERT_TRUE(reading.found);
    EXPECT_EQ(reading.text, testing::U8(state.BarCodeOutput));
  }
}

TEST(EanUpcReader, Ean13WithEveryLeadingDigit) {
  std::vector<Row> rows;
  for (char16_t lead = u'0'; lead <= u'9'; ++lead)
    rows.push_back({qv_EAN_13, lead + std::u16string(u"00638133393")});
  rows.push_back({qv_EAN_13, u"400638133393"});
  ExpectReadsAsOutput(rows, false);
}

TEST(EanUpcReader, Ean8AndUpcA) {
  ExpectReadsAsOutput({{qv_EAN_8, u"5512345"},
                       {qv_EAN_8, u"0000000"},
                       {qv_EAN_8, u"9876543"},
                       {qv_UPC_A, u"03600029145"},
                       {qv_UPC_A, u"12345678901"},
                       {qv_UPC_A, u"99999999999"},
                       {qv_UPC_A, u"0425261"}},
                      false);
}

TEST(EanUpcReader, UpcEWithBothNumberSystemsEveryCheckDigitAndEveryExpansion) {
  std::vector<Row> rows;
  // X5 stands at a weight-1 position of the expanded number, so its ten values give ten check digits.
  for (const char16_t system : {u'0', u'1'})
    for (char16_t x5 = u'0'; x5 <= u'9'; ++x5)
      rows.push_back({qv_UPC_E, system + (u"1234" + (x5 + std::u16string(u"5")))});
  // Every last digit selects its own expansion.
  for (char16_t x6 = u'0'; x6 <= u'9'; ++x6)
    rows.push_back({qv_UPC_E, u"042526" + std::u16string(1, x6)});
  for (const std::u16string upc_a : {u"01200000345", u"01230000045", u"01234000005", u"11234500009"})
    rows.push_back({qv_UPC_E, upc_a});
  ExpectReadsAsOutput(rows, false);
}

TEST(EanUpcReader, TwoAndFiveDigitAddOns) {
  const Row mains[] = {{qv_EAN_13, u"400638133393"},
                       {qv_EAN_8, u"5512345"},
                       {qv_UPC_A, u"03600029145"},
                       {qv_UPC_E, u"0425261"},
                       {qv_UPC_E, u"1425261"}};
  std::vector<Row> rows;
  for (const auto& main : mains)
    for (const std::u16string add_on : {u"00", u"01", u"02", u"03", u"04", u"12", u"57", u"99", u"00000",
                                        u"12345", u"52495", u"90000", u"86420", u"99999"})
      rows.push_back({main.style, main.input + add_on});
  rows.push_back({qv_UPC_A, u"042526112", qv_NoAutoSize});
  ExpectReadsAsOutput(rows, true);
}

// Valid symbols that this reader does not read with their add-on, each with the reason.
struct Unreadable {
  Row row;
  const char* reason;
};
const char* const kWideGap =
    "the reader looks for an add-on only within 3.5 start-guard widths (10.5 modules) of the end guard";
const Unreadable kUnreadable[] = {
    {{qv_UPC_A, u"0360002914512", qv_OnePixel}, kWideGap},
    {{qv_UPC_A, u"0360002914512345", qv_OnePixel}, kWideGap},
    {{qv_UPC_E, u"042526112", qv_OnePixel}, kWideGap},
    {{qv_UPC_E, u"142526152495", qv_OnePixel}, kWideGap},
};

TEST(EanUpcReader, AddOnsBehindTheFourteenModuleGapAreKnownUnreadable) {
  for (const auto& [row, reason] : kUnreadable) {
    SCOPED_TRACE(Trace(row) + ": " + reason);
    const ControlState state = Encode(row);
    ASSERT_TRUE(state.ValidInput);
    const Symbology symbology = ReaderSymbology(row.style);
    EXPECT_FALSE(ReadModules(state.Modules, symbology, {.require_add_on = true}).found);
    // The main symbol in front of the gap still reads.
    const auto main = ReadModules(state.Modules, symbology);
    ASSERT_TRUE(main.found);
    EXPECT_EQ(main.text, testing::U8(state.BarCodeOutput.substr(0, state.BarCodeOutput.find(u' '))));
  }
}

} // namespace
} // namespace quorvel
