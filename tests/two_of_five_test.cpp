/*
 * Pins what the 2 of 5 encoders leave in the control's state: the check digit, the printed text
 * and the modules, one character per module with 1 for a bar. Every case goes through Encode,
 * which sets the options and encodes with a notifier that records the property names it is told
 * about. The tests then compare the state, and some also the number of notifications, which
 * differs with the reason an input was turned down. Expected lengths are worked out from the wide
 * to narrow ratio, 3 unless a row sets it.
 */
#include "support/encode.h"
#include "support/recording_notifier.h"
#include "support/u16.h"
#include "symbologies/styles.h"
#include "symbologies/two_of_five.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::RecordingNotifier;

struct Options {
  bool use_check = false;
  bool add_zero = false;
  std::int32_t ratio = 3;
};

// The notifier gathers keys from every encode it is given, so a test that compares them needs a
// fresh one per call; tests that look only at the state may share one.
ControlState Encode(std::int32_t style, std::u16string input, Options options, RecordingNotifier& host) {
  return testing::EncodeStyle(style, std::move(input), host, [&](ControlState& s) {
    s.UseCheckCode = options.use_check;
    s.Add0ToInt25 = options.add_zero;
    s.WideNarrowRatio = options.ratio;
  });
}

struct Row {
  std::int32_t style;
  std::u16string input;
  Options options;
  std::u16string check;
  std::u16string output;
  std::size_t modules;
};

// With a ratio of 3 an interleaved pair is 18 modules, start and stop 9.
TEST(TwoOfFive, InterleavedWorkedExamples) {
  // The check digit counts toward the pairs: 1234 with check 8 has five digits, the leading zero
  // makes six, and 9 + 3 * 18 = 63. An empty input with both options becomes 00, one pair, so 27.
  const Row rows[] = {
      {qv_Interleaved25, u"1234", {}, u"", u"1234", 45},
      {qv_Interleaved25, u"1234", {.use_check = true, .add_zero = true}, u"8", u"012348", 63},
      {qv_Interleaved25, u"123", {.add_zero = true}, u"", u"0123", 45},
      // An odd count with its check digit is even already; the GS1 check (the reader agrees).
      {qv_Interleaved25, u"12345", {.use_check = true}, u"7", u"123457", 63},
      {qv_Interleaved25, u"", {}, u"", u"", 9},
      {qv_Interleaved25, u"", {.use_check = true, .add_zero = true}, u"0", u"00", 27},
      {qv_OPC_Code, u"123456789", {}, u"7", u"12345-6789-7", 99},
      {qv_IdentCode, u"56310243031", {}, u"3", u"56.310.243031 3", 117},
      {qv_LeitCode, u"2134807501640", {}, u"1", u"21348.075.016.40 1", 135},
      {qv_ITF, u"1234567890123", {}, u"1", u"1 23 45678 90123 1", 135},
      {qv_DUN14, u"1234567890123", {}, u"1", u"12345678901231", 135},
      // The second part 01234 carries the weights of the worked example above: check 8.
      {qv_ITF, u"123456789012301234", {}, u"8", u"1 23 45678 90123 1     01234 8 ", 135 + 27 + 63},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    RecordingNotifier host;
    const ControlState state = Encode(row.style, row.input, row.options, host);
    EXPECT_TRUE(state.ValidInput);
    EXPECT_EQ(state.CheckCode, row.check);
    EXPECT_EQ(state.BarCodeOutput, row.output);
    EXPECT_EQ(state.Modules.size(), row.modules);
  }
}

TEST(TwoOfFive, ItfPartsStandTwentySevenModulesApart) {
  RecordingNotifier host;
  const ControlState both = Encode(qv_ITF, u"123456789012301234", {}, host);
  const ControlState first = Encode(qv_ITF, u"1234567890123", {}, host);
  ASSERT_EQ(both.Modules.size(), 225u);
  EXPECT_EQ(both.Modules.substr(0, 135), first.Modules);
  EXPECT_EQ(both.Modules.substr(135, 27), std::u16string(27, u'0'));
  // The input is encoded in two parts, yet the property still holds all eighteen digits
  // afterwards.
  EXPECT_EQ(both.BarCodeInput, u"123456789012301234");
}

TEST(TwoOfFive, DunTakesItsCheckDigitWithoutTouchingUseCheckCode) {
  RecordingNotifier host;
  // The option is off, yet a 14th digit is added: weighted 3, 1 from the right, the thirteen
  // digits sum to 109, so the check is 1.
  const ControlState state = Encode(qv_DUN14, u"1234567890123", {.use_check = false}, host);
  EXPECT_FALSE(state.UseCheckCode);
  EXPECT_EQ(state.BarCodeOutput, u"12345678901231");
  // Its own validation and the interleaved encoder's; nothing about UseCheckCode.
  EXPECT_EQ(host.keys, (std::vector<std::string>{"ValidInput", "ValidInput"}));
}

TEST(TwoOfFive, Rejections) {
  struct Rejected {
    std::int32_t style;
    std::u16string input;
    Options options;
    std::vector<std::string> keys;
  };
  // In these rows a character that is not a digit brings one notification, and digits alone in the
  // wrong number bring two. So 12a4 gives one, and 1234 with its check digit, five digits and no
  // padding zero, gives two.
  const std::vector<std::string> once{"ValidInput"}, twice{"ValidInput", "ValidInput"};
  const Rejected rows[] = {
      {qv_Interleaved25, u"12a4", {}, once},
      {qv_Interleaved25, u"123", {}, twice},
      {qv_Interleaved25, u"1234", {.use_check = true}, twice},
      {qv_Interleaved25, u"", {.use_check = true}, twice},
      {qv_OPC_Code, u"12345678", {}, twice},
      {qv_IdentCode, u"563102430310", {}, twice},
      {qv_LeitCode, u"213480750164", {}, twice},
      {qv_ITF, u"123456789012", {}, twice},
      {qv_ITF, u"12345678901234", {}, twice},
      {qv_ITF, u"12345678901234567", {}, twice},
      {qv_ITF, u"1234567890123 ", {}, once},
      {qv_DUN14, u"12345678901234", {}, twice},
      {qv_Industrial25, u"12-3", {}, once},
      {qv_IATA25, u"x", {}, once},
      {qv_Matrix25, u"1.5", {}, once},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    RecordingNotifier host;
    const ControlState state = Encode(row.style, row.input, row.options, host);
    EXPECT_FALSE(state.ValidInput);
    EXPECT_EQ(state.Modules, u"");
    // Modules is empty but the text is not: it still reads as before the encode, so ValidInput has
    // to be asked before the text is used.
    EXPECT_EQ(state.BarCodeOutput, u"previous");
    EXPECT_EQ(host.keys, row.keys);
  }
}

// The symbols the reader does not know, spelled out from the digit patterns (ratio 2: wide = 11).
TEST(TwoOfFive, NonInterleavedModules) {
  struct Spelled {
    std::int32_t style;
    std::u16string input;
    std::u16string modules;
  };
  const Spelled rows[] = {
      // Start 10100, gap, digit 1 as bars 10001 with narrow spaces, gap, stop 10001.
      {qv_Industrial25, u"1",
       u"1101101"
       u"0"
       u"11010101011"
       u"0"
       u"1101011"},
      {qv_Industrial25, u"",
       u"1101101"
       u"0"
       u"1101011"},
      // Start 000, gap, digit 1 as 10001 (bars 1, 3, 5), gap, stop 100.
      {qv_IATA25, u"1",
       u"101"
       u"0"
       u"1101011"
       u"0"
       u"1101"},
      {qv_ChinaPostage, u"1",
       u"101"
       u"0"
       u"1101011"
       u"0"
       u"1101"},
      // The matrix start and stop keep their three-module bar.
      {qv_Matrix25, u"1",
       u"1110101"
       u"0"
       u"1101011"
       u"0"
       u"1110101"},
      {qv_Matrix25, u"",
       u"1110101"
       u"0"
       u"1110101"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    RecordingNotifier host;
    // use_check is on to show that these styles ignore it: CheckCode stays empty and the output
    // equals the input.
    const ControlState state = Encode(row.style, row.input, {.use_check = true, .ratio = 2}, host);
    EXPECT_TRUE(state.ValidInput);
    EXPECT_EQ(state.Modules, row.modules);
    EXPECT_EQ(state.BarCodeOutput, row.input);
    EXPECT_EQ(state.CheckCode, u"");
  }
}

TEST(TwoOfFive, NonInterleavedLengthsAndIataEqualsChinaPostage) {
  const std::u16string digits = u"0123456789";
  RecordingNotifier host;
  const ControlState iata = Encode(qv_IATA25, digits, {}, host);
  const ControlState china = Encode(qv_ChinaPostage, digits, {}, host);
  EXPECT_EQ(iata.Modules, china.Modules);
  EXPECT_EQ(iata.BarCodeOutput, china.BarCodeOutput);
  // Every digit: gap and two wide of five elements (ratio 3), so 10 modules; industrial 14.
  EXPECT_EQ(iata.Modules.size(), 3 + 10 * 10 + 6u);
  EXPECT_EQ(Encode(qv_Matrix25, digits, {}, host).Modules.size(), 7 + 10 * 10 + 8u);
  // An industrial digit has five bars, two of them wide, 2 * 3 + 3 = 9, and four narrow spaces, so
  // 13 modules and 14 with the gap. The start is 3 + 1 + 3 + 1 + 1 = 9.
  EXPECT_EQ(Encode(qv_Industrial25, digits, {}, host).Modules.size(), 9 + 10 * 14 + 10u);
}

} // namespace
} // namespace quorvel
