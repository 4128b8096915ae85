// GS1 element strings: the bracketed form read and checked against the AI table, the symbol's form
// with its separators, and UCC/EAN-128 under GS1ElementStrings read back by the reader.
#include "support/encode.h"
#include "support/reader.h"
#include "support/u16.h"
#include "symbologies/gs1.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

constexpr char kGs[] = "\x1d";

// Rows from GS1's worked examples (the GTIN, SSCC and GLN of its manuals) and the AI table's
// lengths, sets and checks; the separators as GS1 places them.
TEST(Gs1, ChecksEachElementStringAgainstTheAiTable) {
  struct Row {
    std::string bracketed;
    std::string symbol_data; // the symbol's form; empty when refused
    const char* refusal;     // a part of the reason
  };
  const Row rows[] = {
      // Fixed-length (01) and (17) need no separator; (10) does when another follows.
      {"(01)09501101530003(17)140704(10)AB-123(21)XYZ",
       std::string("0109501101530003171407041"
                   "0AB-123") +
           kGs + "21XYZ",
       ""},
      {"(00)106141411234567897", "00106141411234567897", ""}, // SSCC
      {"(10)ABC(11)991231", std::string("10ABC") + kGs + "11991231", ""},
      {"(15)210200", "15210200", ""},                       // day 00: the month's end
      {"(3103)000189(3922)0299", "310300018939220299", ""}, // net weight, price with decimals
      {"(410)9501101020917(8005)000365(91)x",
       std::string("4109501101020917"
                   "8005000365") +
           kGs + "91x",
       ""},
      {"(7003)2401311530", "70032401311530", ""},
      {"(253)9501101020917ABC", "2539501101020917ABC", ""}, // GDTI with its serial
      {"(8003)09501101020917XY", "800309501101020917XY", ""},
      {"(10)A\\(B", "10A(B", ""}, // an escaped parenthesis is data
      // Refused, with the element string and why.
      {"(01)09501101530004", "", "(01) 09501101530004: check digit should be 3, not 4"},
      {"(17)141304", "", "(17) 141304: no date: month 13"},
      {"(17)140230", "", "day 30 is not in month 02"},
      {"(7006)240100", "", "day 00 is not in month 01"}, // this date has no day 00
      {"(01)0950110153000", "", "takes 14 digits; 13 given"},
      {"(10)" + std::string(21, 'A'), "", "takes 1 to 20 characters of GS1's set 82; 21 given"},
      {"(10)AB~", "", "not '~'"},
      {"(20)1A", "", "not 'A'"},
      {"(410)9501101020918", "", "check digit should be 7"},
      {"(7003)2401312460", "", "no time of day"},
      {"(23)123", "", "(23): no such application identifier"},
      {"(3106)000189", "", "(3106): no such application identifier"},
      {"01)09501101530003", "", "start with an AI in brackets"},
      {"(0A)1", "", "an AI is 2 to 4 digits in brackets"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bracketed);
    const Gs1Reading reading = ReadBracketedGs1(row.bracketed);
    if (row.symbol_data.empty()) {
      EXPECT_NE(reading.refusal.find(row.refusal), std::string::npos) << reading.refusal;
      continue;
    }
    ASSERT_EQ(reading.refusal, "");
    const std::u16string data = Gs1SymbolData(reading.elements);
    EXPECT_EQ(testing::U8(data), row.symbol_data);
    // The symbol's form reads back to the same element strings.
    const Gs1Reading back = ReadGs1SymbolData(data);
    ASSERT_EQ(back.refusal, "");
    EXPECT_EQ(testing::U8(BracketedGs1(back.elements)), testing::U8(BracketedGs1(reading.elements)));
  }
}

TEST(Gs1, TheReaderFindsAGs1SymbolWithItsElementStrings) {
  const std::string data = std::string("0109501101530003171407041"
                                       "0AB-123") +
                           kGs + "21XYZ";
  const ControlState state = testing::EncodeStyle(qv_UCC_EAN128, testing::U16(data),
                                                  [](ControlState& s) { s.GS1ElementStrings = true; });
  ASSERT_TRUE(state.ValidInput) << testing::U8(state.RejectReason);
  EXPECT_EQ(testing::U8(state.BarCodeOutput), "(01)09501101530003(17)140704(10)AB-123(21)XYZ");
  const auto reading = testing::ReadModules(state.Modules, testing::Symbology::Code128);
  ASSERT_TRUE(reading.found);
  EXPECT_EQ(reading.symbology_identifier, "]C1"); // FNC1 in first position: GS1
  EXPECT_EQ(reading.text, data);                  // the separator read as GS

  // A host may give the bracketed form: the same symbol.
  const ControlState bracketed =
      testing::EncodeStyle(qv_UCC_EAN128, u"(01)09501101530003(17)140704(10)AB-123(21)XYZ",
                           [](ControlState& s) { s.GS1ElementStrings = true; });
  EXPECT_EQ(bracketed.Modules, state.Modules);
  EXPECT_EQ(bracketed.BarCodeOutput, state.BarCodeOutput);

  // Off, the GS character is data of set A, as the control always encoded it.
  const ControlState plain = testing::EncodeStyle(qv_UCC_EAN128, testing::U16(data), [](ControlState&) {});
  EXPECT_EQ(testing::U8(plain.BarCodeOutput), data);
  EXPECT_NE(plain.Modules, state.Modules);

  const ControlState wrong = testing::EncodeStyle(qv_UCC_EAN128, u"0109501101530004",
                                                  [](ControlState& s) { s.GS1ElementStrings = true; });
  EXPECT_FALSE(wrong.ValidInput);
  EXPECT_EQ(testing::U8(wrong.RejectReason),
            "holds no GS1 element strings that check: (01) 09501101530004: check digit should be 3, not 4");
  EXPECT_EQ(wrong.BarCodeOutput, u"previous");
}

} // namespace
} // namespace quorvel
