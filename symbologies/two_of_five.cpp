/*
 * Encodes digit strings as two-of-five symbols by building a string of element widths, bars and
 * spaces in turn, and handing it to ExpandElements through Modules. The interleaved variants share
 * one routine, where a mode selects the permitted lengths, the check digit weights and the
 * grouping of the text. DUN-14 and ITF check their whole input first and then call that routine
 * with their digits, ITF once for each part. Each encoder empties Modules before it checks
 * anything, so a rejected input leaves no earlier symbol behind. The pattern lookups do no range
 * check and rely on the digits having been checked before.
 */
#include "symbologies/two_of_five.h"

#include <string>
#include <string_view>

namespace quorvel {

namespace {

// Serves both as the CharSet shown in the state and as the set that input is searched against.
constexpr std::u16string_view kDigits = u"0123456789";

// The two-of-five assignment of the digits 0 to 9, five elements each, "1" wide.
// clang-format off
constexpr std::u16string_view kTwoOfFivePatterns =
    u"00110" u"10001" u"01001" u"11000" u"00101" u"10100" u"01100" u"00011" u"10010" u"01010";
// clang-format on
static_assert(kTwoOfFivePatterns.size() == 50, "two-of-five table size mismatch");

// Industrial 2 of 5: the same five bars, each followed by a narrow space (none after the last).
// clang-format off
constexpr std::u16string_view kIndustrialPatterns =
    u"000010100" u"100000001" u"001000001" u"101000000" u"000010001"   // 0-4
    u"100010000" u"001010000" u"000000101" u"100000100" u"001000100";  // 5-9
static_assert(kIndustrialPatterns.size() == 90, "industrial table size mismatch");
// clang-format on

constexpr bool IndustrialMatchesTwoOfFive() {
  for (std::size_t d = 0; d < 10; ++d)
    for (std::size_t e = 0; e < 9; ++e) {
      // Even elements are the bars and take the two-of-five bits in order; odd ones are the narrow
      // spaces between them. Digit 1, "10001", must therefore read "100000001".
      const char16_t expected = e % 2 == 0 ? kTwoOfFivePatterns[d * 5 + e / 2] : u'0';
      if (kIndustrialPatterns[d * 9 + e] != expected) return false;
    }
  return true;
}
static_assert(IndustrialMatchesTwoOfFive(), "industrial bars are the two-of-five patterns");

// The digit must be one of 0 to 9: 7 gives offset 35 and "00011", while a character below 0 would
// wrap to a huge offset and make substr throw.
std::u16string_view PatternOf(char16_t digit) {
  return kTwoOfFivePatterns.substr(static_cast<std::size_t>(digit - u'0') * 5, 5);
}

int DigitAt(std::u16string_view digits, std::size_t index) {
  return digits[index] - u'0';
}

// Lengths are those of the input without its check digit. The plain mode accepts every length
// here, because its even total is dealt with by the encoder.
bool LengthFits(std::int32_t mode, std::size_t length) {
  switch (mode) {
  case kInterleavedOpc:
    return length == 9;
  case kInterleavedItf:
    return length == 13 || length == 5;
  case kInterleavedIdent:
    return length == 11;
  case kInterleavedLeit:
    return length == 13;
  default:
    return true;
  }
}

// LengthFits in words.
std::u16string LengthRule(std::int32_t mode) {
  switch (mode) {
  case kInterleavedOpc:
    return u"takes 9 digits; the check digit is computed";
  case kInterleavedItf:
    return u"takes 13 or 5 digits; the check digit is computed";
  case kInterleavedIdent:
    return u"takes 11 digits; the check digit is computed";
  case kInterleavedLeit:
    return u"takes 13 digits; the check digit is computed";
  default:
    return u"takes any number of digits";
  }
}

// Weights run from the left, starting with the heavier one in the default and OPC modes. Callers
// pass an odd number of digits, so the last digit gets the first weight too. For 1234567890123
// with weights 3 and 1 the sum is 29 * 3 + 22 = 109, and the check digit is 1.
char16_t CheckDigit(std::int32_t mode, std::u16string_view digits) {
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const bool first_weight = i % 2 == 0;
    const int d = DigitAt(digits, i);
    switch (mode) {
    case kInterleavedOpc: {
      const int product = d * (first_weight ? 2 : 1);
      // A two-digit product counts as the sum of its digits: 9 doubled is 18 and adds 9. For
      // 123456789 the sum is 23 + 20 = 43, which gives 7.
      sum += product > 9 ? product / 10 + product % 10 : product;
      break;
    }
    case kInterleavedIdent:
    case kInterleavedLeit:
      sum += d * (first_weight ? 4 : 9);
      break;
    default:
      sum += d * (first_weight ? 3 : 1);
      break;
    }
  }
  // The outer remainder is for sums that are multiples of 10, where 10 - 0 would otherwise give
  // the character after 9.
  return static_cast<char16_t>(u'0' + (10 - sum % 10) % 10);
}

// Positions count from 0 here.
std::u16string Grouped(std::u16string_view d, std::int32_t mode) {
  // The digits include the check digit by now, so the last group in each layout is that single
  // digit. LengthFits has already ruled out strings too short for these positions.
  auto part = [&](std::size_t first, std::size_t count) { return std::u16string(d.substr(first, count)); };
  switch (mode) {
  case kInterleavedOpc:
    return part(0, 5) + u"-" + part(5, 4) + u"-" + part(9, 1);
  case kInterleavedItf:
    if (d.size() == 6) return part(0, 5) + u" " + part(5, 1);
    return part(0, 1) + u" " + part(1, 2) + u" " + part(3, 5) + u" " + part(8, 5) + u" " + part(13, 1);
  case kInterleavedIdent:
    return part(0, 2) + u"." + part(2, 3) + u"." + part(5, 6) + u" " + part(11, 1);
  case kInterleavedLeit:
    return part(0, 5) + u"." + part(5, 3) + u"." + part(8, 3) + u"." + part(11, 2) + u" " + part(13, 1);
  default:
    return std::u16string(d);
  }
}

// ITF and DUN-14 hand their digits and check flag over directly instead of changing BarCodeInput
// or UseCheckCode, so the caller's properties never change, not even for the length of the call.
void EncodeInterleavedDigits(ControlState& state, platform::PropertyNotifier& host, std::int32_t mode,
                             std::u16string_view input, bool use_check) {
  state.CharSet = kDigits;
  state.Modules.clear();
  // The check of ValidateInput, over the digits handed in.
  const std::size_t stranger = input.find_first_not_of(kDigits);
  state.ValidInput = stranger == std::u16string_view::npos;
  state.RejectReason = state.ValidInput ? u"" : MissingCharacterReason(state, input[stranger], stranger);
  host.PropertyChanged(u"ValidInput");
  if (!state.ValidInput) return;

  if (!LengthFits(mode, input.size())) {
    RejectInput(state, host, LengthRule(mode) + LengthGiven(input.size()));
    return;
  }
  const bool plain = mode == kInterleavedPlain;
  // Outside the plain mode the check digit is part of the symbol, whatever use_check says.
  const bool with_check = !plain || use_check;
  std::u16string digits(input);
  if (plain && (digits.size() + (with_check ? 1 : 0)) % 2 != 0) {
    if (!state.Add0ToInt25) {
      RejectInput(state, host,
                  std::u16string(with_check
                                     ? u"takes an odd number of digits, as the check digit makes them even"
                                     : u"takes an even number of digits") +
                      LengthGiven(input.size()) + u" (Add0ToInt25 puts a 0 in front)");
      return;
    }
    // The zero goes in before the check digit is computed, so the weights fall on the digits that
    // are encoded. With a check digit, 1234 becomes 01234, whose sum is 22, and the symbol holds
    // 012348.
    digits.insert(0, 1, u'0');
  }
  if (with_check) {
    const char16_t check = CheckDigit(mode, digits);
    state.CheckCode = std::u16string(1, check);
    digits += check;
  }
  state.BarCodeOutput = Grouped(digits, mode);

  // The start is four narrow elements: bar, space, bar, space. The next element is therefore a
  // bar, as the digit pairs need.
  std::u16string elements = u"0000";
  // Digits go in pairs, the first in the bars and the second in the spaces between them. The pair
  // 12 mixes "10001" and "01001" into "1001000011". The total is even here in every mode, so the
  // second digit of a pair always exists.
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const std::u16string_view bars = PatternOf(digits[i]), spaces = PatternOf(digits[i + 1]);
    for (std::size_t e = 0; e < 5; ++e) {
      elements += bars[e];
      elements += spaces[e];
    }
  }
  elements += u"100";
  // Modules holds element widths only until the call below expands them, so nothing should read it
  // in between.
  state.Modules = std::move(elements);
  ExpandElements(state);
}

} // namespace

void EncodeInterleaved25(ControlState& state, platform::PropertyNotifier& host, std::int32_t mode) {
  EncodeInterleavedDigits(state, host, mode, state.BarCodeInput, state.UseCheckCode);
}

void EncodeDun14(ControlState& state, platform::PropertyNotifier& host) {
  state.CharSet = kDigits;
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;
  if (state.BarCodeInput.size() != 13) {
    RejectInput(state, host,
                u"takes 13 digits; the check digit is computed" + LengthGiven(state.BarCodeInput.size()));
    return;
  }
  // Thirteen digits and the check digit make an even total, so Add0ToInt25 has no effect here, and
  // the plain mode leaves the 14 digits ungrouped.
  EncodeInterleavedDigits(state, host, kInterleavedPlain, state.BarCodeInput, true);
}

void EncodeItf(ControlState& state, platform::PropertyNotifier& host) {
  state.CharSet = kDigits;
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;
  // The views below point into this copy, so they stay valid across the notifications sent to the
  // host while the parts are encoded.
  const std::u16string input = state.BarCodeInput;
  if (input.size() != 13 && input.size() != 18) {
    RejectInput(state, host,
                u"takes 13 digits, or 18 with the 5-digit second part; the check digits are computed" +
                    LengthGiven(input.size()));
    return;
  }
  const std::u16string_view digits = input;
  EncodeInterleavedDigits(state, host, kInterleavedItf, digits.substr(0, 13), true);
  if (input.size() == 13) return;

  // The second call clears Modules and replaces BarCodeOutput, so the first part is set aside. The
  // gap is added after the expansion and is thus 27 light modules, independent of the
  // wide-to-narrow ratio.
  const std::u16string first_modules = state.Modules + std::u16string(27, u'0');
  const std::u16string first_output = state.BarCodeOutput;
  EncodeInterleavedDigits(state, host, kInterleavedItf, digits.substr(13), true);
  state.Modules = first_modules + state.Modules;
  state.BarCodeOutput = first_output + u"     " + state.BarCodeOutput + u" ";
}

void EncodeIndustrial25(ControlState& state, platform::PropertyNotifier& host) {
  state.CharSet = kDigits;
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;
  state.BarCodeOutput = state.BarCodeInput;

  std::u16string elements = u"10100";
  for (char16_t digit : state.BarCodeInput) {
    // A digit's pattern begins and ends with a bar, as does the start. This narrow space keeps
    // bars and spaces alternating; without it every later element would change its colour.
    elements += u'0';
    elements += kIndustrialPatterns.substr(static_cast<std::size_t>(digit - u'0') * 9, 9);
  }
  elements += u"010001";
  state.Modules = std::move(elements);
  ExpandElements(state);
}

void EncodeTwoOfFive(ControlState& state, platform::PropertyNotifier& host, bool matrix) {
  state.CharSet = kDigits;
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;
  state.BarCodeOutput = state.BarCodeInput;

  // The "2" of the matrix start and stop is three modules whatever the wide-to-narrow ratio.
  const std::u16string_view start_stop = matrix ? u"20000" : u"000";
  // Unlike the industrial form, a digit here has five elements in all: three bars and the two
  // spaces between them, each wide or narrow. For 1 these are a wide bar, three narrow elements
  // and a wide bar.
  std::u16string elements(start_stop);
  for (char16_t digit : state.BarCodeInput) {
    elements += u'0';
    elements += PatternOf(digit);
  }
  elements += u'0';
  elements += matrix ? start_stop : std::u16string_view(u"100");
  state.Modules = std::move(elements);
  ExpandElements(state);
}

} // namespace quorvel
