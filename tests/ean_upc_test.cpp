/*
 * Checks the EAN and UPC encoders against worked numbers and literal module patterns. A helper
 * turns a style, an input and a few options into a finished state, and the tests compare its
 * outputs, its width or slices of its module string, along with the notifications sent. The later
 * tests go below the totals: UPC-E parity, the number sets of two-digit add-ons and the gap before
 * an add-on. The last one calls the UPC-A and UPC-E conversion functions directly, without a
 * symbol.
 */
#include "support/encode.h"
#include "support/recording_notifier.h"
#include "support/u16.h"
#include "symbologies/ean_upc.h"
#include "symbologies/styles.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::RecordingNotifier;

// The defaults leave both conversions off and choose a sizing mode that gives a 10-module gap, so
// a test names only the option it is about.
struct Options {
  bool convert_a_to_e = false;
  bool convert_e_to_a = false;
  std::int32_t auto_size = qv_TwoPixels;
};

ControlState Encode(std::int32_t style, std::u16string input, RecordingNotifier& host, Options options = {}) {
  return testing::EncodeStyle(style, std::move(input), host, [&](ControlState& s) {
    s.ConvertUPCAtoE = options.convert_a_to_e;
    s.ConvertUPCEtoA = options.convert_e_to_a;
    s.AutoSize = options.auto_size;
    s.WideNarrowRatio = 3;
    s.UseCheckCode = false; // has no effect: the check digit is always made
  });
}

// An accepted input notifies once; a length or conversion rule that refuses it afterwards notifies
// the same key again. The key alone does not tell success from failure, so the tests check
// ValidInput as well.
const std::vector<std::string> kAccepted{"ValidInput"};
const std::vector<std::string> kRejectedByRule{"ValidInput", "ValidInput"};

TEST(EanUpc, CheckDigitsOutputsAndLengths) {
  struct Row {
    std::int32_t style;
    std::u16string input;
    Options options;
    std::u16string output; // empty: rejected by a length or conversion rule
    std::u16string check;
    std::size_t modules;
  };
  const Options a_to_e{.convert_a_to_e = true}, e_to_a{.convert_e_to_a = true};
  // Worked case: UPC-E 0425261 ends in 1, so it expands to 0 42 1 0000 526. Weights 3 and 1 from
  // the left give 46, hence check digit 4. UPC-A and UPC-E therefore share that digit, though
  // their symbols are 95 and 51 modules wide. Added terms in the last column are the main symbol,
  // the gap and the add-on.
  const Row rows[] = {
      {qv_EAN_13, u"400638133393", {}, u"4006381333931", u"1", 95},
      {qv_EAN_13, u"40063813339312", {}, u"4006381333931 12", u"1", 95 + 10 + 20},
      {qv_EAN_13, u"40063813339312345", {}, u"4006381333931 12345", u"1", 95 + 10 + 47},
      {qv_EAN_13, u"4006381333931", {}, u"", u"", 0}, // never with its own check digit
      {qv_EAN_13, u"", {}, u"", u"", 0},
      {qv_EAN_8, u"5512345", {}, u"55123457", u"7", 67},
      {qv_EAN_8, u"551234512", {}, u"55123457 12", u"7", 67 + 10 + 20},
      {qv_EAN_8, u"551234512345", {}, u"55123457 12345", u"7", 67 + 10 + 47},
      {qv_EAN_8, u"55123457", {}, u"", u"", 0},
      {qv_UPC_A, u"03600029145", {}, u"036000291452", u"2", 95},
      {qv_UPC_A, u"0360002914512", {}, u"036000291452 12", u"2", 95 + 10 + 20},
      {qv_UPC_A, u"0425261", e_to_a, u"042100005264", u"4", 95},
      {qv_UPC_A, u"042526112345", e_to_a, u"042100005264 12345", u"4", 95 + 10 + 47},
      {qv_UPC_A, u"0425261", {}, u"", u"", 0},
      // Twelve digits are a UPC-A number with its own check only to the eye: rejected, or under
      // ConvertUPCEtoA a UPC-E number 0360002 (03620000000) with the add-on 91452.
      {qv_UPC_A, u"036000291452", {}, u"", u"", 0},
      {qv_UPC_A, u"036000291452", e_to_a, u"036200000007 91452", u"7", 95 + 10 + 47},
      {qv_UPC_A, u"", e_to_a, u"", u"", 0},
      {qv_UPC_E, u"0425261", {}, u"04252614", u"4", 51},
      {qv_UPC_E, u"1425261", {}, u"14252611", u"1", 51},
      {qv_UPC_E, u"042526112", {}, u"04252614 12", u"4", 51 + 10 + 20},
      {qv_UPC_E, u"2425261", {}, u"", u"", 0}, // number systems 0 and 1 only
      {qv_UPC_E, u"04252614", {}, u"", u"", 0},
      {qv_UPC_E, u"01200000345", a_to_e, u"01234505", u"5", 51},
      {qv_UPC_E, u"01230000045", a_to_e, u"01234531", u"1", 51},
      {qv_UPC_E, u"01234000005", a_to_e, u"01234543", u"3", 51},
      {qv_UPC_E, u"01234500007", a_to_e, u"01234572", u"2", 51},
      {qv_UPC_E, u"0120000034512", a_to_e, u"01234505 12", u"5", 51 + 10 + 20},
      {qv_UPC_E, u"01200000345", {}, u"", u"", 0},
      // Incompressible numbers, with and without an add-on, and a number system the style lacks.
      {qv_UPC_E, u"01234500003", a_to_e, u"", u"", 0},
      {qv_UPC_E, u"01200001345", a_to_e, u"", u"", 0},
      {qv_UPC_E, u"0120000134512", a_to_e, u"", u"", 0},
      {qv_UPC_E, u"21200000345", a_to_e, u"", u"", 0},
      {qv_UPC_E, u"", a_to_e, u"", u"", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(FindStyle(row.style)->display_name) + " " + testing::U8(row.input));
    RecordingNotifier host;
    const ControlState state = Encode(row.style, row.input, host, row.options);
    // An empty expected output marks a refusal, so such a row must also carry an empty check and a
    // width of 0.
    const bool valid = !row.output.empty();
    EXPECT_EQ(state.ValidInput, valid);
    EXPECT_EQ(state.BarCodeOutput, valid ? row.output : u"previous");
    EXPECT_EQ(state.CheckCode, row.check);
    EXPECT_EQ(state.Modules.size(), row.modules);
    EXPECT_EQ(host.keys, valid ? kAccepted : kRejectedByRule);
  }
}

TEST(EanUpc, NonDigitsFailValidationOnly) {
  for (const std::int32_t style : {qv_EAN_13, qv_EAN_8, qv_UPC_A, qv_UPC_E}) {
    SCOPED_TRACE(std::string(FindStyle(style)->display_name));
    RecordingNotifier host;
    // Seven characters would suit EAN-8, UPC-E and, with the conversion on, UPC-A, so there the
    // space alone causes the refusal. For EAN-13 the length is wrong too, yet one notification is
    // expected, because the character check comes first and ends the work.
    const ControlState state = Encode(style, u"0425 61", host, {.convert_e_to_a = true});
    EXPECT_FALSE(state.ValidInput);
    EXPECT_EQ(state.Modules, u"");
    EXPECT_EQ(state.BarCodeOutput, u"previous");
    EXPECT_EQ(host.keys, kAccepted);
  }
}

TEST(EanUpc, UpcEParityFollowsNumberSystemAndCheckDigit) {
  // Number sets A (L) and B (G) of the standard for the digits used.
  const std::u16string l1 = u"0011001", l2 = u"0010011", l4 = u"0100011", l6 = u"0101111";
  // Set G is the mirror image of the right-hand patterns, which are the complement of set L: 4 is
  // 0100011 in L, 1011100 inverted and 0011101 in G. The digits 4, 2, 5, 2, 6, 1 are the same in
  // both symbols below, so apart from the parity nothing differs.
  const std::u16string g1 = u"0110011", g2 = u"0011011", g4 = u"0011101", g5 = u"0111001", g6 = u"0000101";
  RecordingNotifier host;
  // Number system 0, check 4: G L G G L L.
  EXPECT_EQ(Encode(qv_UPC_E, u"0425261", host).Modules, u"101" + g4 + l2 + g5 + g2 + l6 + l1 + u"010101");
  // Number system 1, check 1: the complement of G G L G L L, that is L L G L G G.
  EXPECT_EQ(Encode(qv_UPC_E, u"1425261", host).Modules, u"101" + l4 + l2 + g5 + l2 + g6 + g1 + u"010101");
}

TEST(EanUpc, TwoDigitAddOnSetsByValueModuloFour) {
  const std::u16string l0 = u"0001101", g0 = u"0100111";
  const struct {
    std::u16string add_on, second_l, second_g;
    bool first_g, second_is_g;
  } rows[] = {
      {u"00", u"0001101", u"0100111", false, false}, {u"01", u"0011001", u"0110011", false, true},
      {u"02", u"0010011", u"0011011", true, false},  {u"03", u"0111101", u"0100001", true, true},
      {u"04", u"0100011", u"0011101", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.add_on));
    RecordingNotifier host;
    const ControlState state = Encode(qv_EAN_13, u"400638133393" + row.add_on, host);
    // From module 95 on come 10 modules of gap, the start 1011, seven modules of digit, the
    // separator 01 and seven more: 30 in all.
    const std::u16string expected = std::u16string(10, u'0') + u"1011" + (row.first_g ? g0 : l0) + u"01" +
                                    (row.second_is_g ? row.second_g : row.second_l);
    EXPECT_EQ(state.Modules.substr(95), expected);
  }
}

TEST(EanUpc, AddOnGapIsFourteenOnlyForUpcAtOnePixel) {
  struct Row {
    std::int32_t style;
    std::u16string input;
    std::int32_t auto_size;
    std::size_t main, gap;
  };
  const Row rows[] = {
      {qv_UPC_A, u"0360002914512", qv_OnePixel, 95, 14},
      {qv_UPC_A, u"0360002914512", qv_TwoPixels, 95, 10},
      {qv_UPC_A, u"0360002914512", qv_NoAutoSize, 95, 10},
      {qv_UPC_E, u"042526112345", qv_OnePixel, 51, 14},
      {qv_UPC_E, u"042526112345", qv_NoAutoSize, 51, 10},
      {qv_EAN_13, u"40063813339312", qv_OnePixel, 95, 10},
      {qv_EAN_8, u"551234512345", qv_OnePixel, 67, 10},
      {qv_ISBN, u"03064061512", qv_OnePixel, 95, 10},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(FindStyle(row.style)->display_name) + " autosize " +
                 std::to_string(row.auto_size));
    RecordingNotifier host;
    const ControlState state = Encode(row.style, row.input, host, {.auto_size = row.auto_size});
    ASSERT_TRUE(state.ValidInput);
    // The end of the main symbol's guard, the gap of spaces, the add-on's start.
    EXPECT_EQ(state.Modules.substr(row.main - 3, 3 + row.gap + 4),
              u"101" + std::u16string(row.gap, u'0') + u"1011");
  }
}

TEST(EanUpc, ConversionsBetweenUpcAAndUpcE) {
  // The last UPC-E digit tells where the zeros go: 0 to 2 is itself the third manufacturer digit,
  // 3 keeps three manufacturer digits, 4 keeps four, and 5 to 9 keeps five and is the product
  // number. So 0123453 becomes 0 123 00000 45.
  const struct {
    std::u16string upc_e, upc_a;
  } pairs[] = {
      {u"0425261", u"04210000526"}, {u"0123450", u"01200000345"}, {u"0123453", u"01230000045"},
      {u"0123454", u"01234000005"}, {u"0123457", u"01234500007"}, {u"1123459", u"11234500009"},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(testing::U8(pair.upc_e));
    EXPECT_EQ(ExpandUpcE(pair.upc_e), pair.upc_a);
    EXPECT_EQ(CompressUpcA(pair.upc_a), pair.upc_e);
  }
  // Expansion copies any number system and wants exactly seven characters.
  EXPECT_EQ(ExpandUpcE(u"5425261"), u"54210000526");
  EXPECT_EQ(ExpandUpcE(u"042526"), u"");
  // In order: product 3 after a five-digit manufacturer number, where only 5 to 9 fit; products
  // 01345, 00145 and 00015, too large for their manufacturer numbers; number system 2; and only
  // ten digits.
  for (const std::u16string incompressible :
       {u"01234500003", u"01200001345", u"01230000145", u"01234000015", u"21200000345", u"0120000034"}) {
    SCOPED_TRACE(testing::U8(incompressible));
    EXPECT_EQ(CompressUpcA(incompressible), u"");
  }
}

} // namespace
} // namespace quorvel
