/*
 * Builds Code 39 symbols as text in which "1" is a wide element and "0" a narrow one, then hands
 * that text to ExpandElements through state.Modules. The full-ASCII and PZN encoders validate
 * BarCodeInput against their own set first and then pass prepared text to EncodeCode39, which does
 * the drawing for all three. Prepared text goes into the symbol, while BarCodeOutput is built from
 * the untouched BarCodeInput. Input that is turned down leaves Modules empty.
 */
#include "symbologies/code39.h"

#include <cstdint>

namespace quorvel {

namespace {

// The position of a character is its value, used both to find its pattern and in the check sum, so
// the order must match kCode39Patterns.
constexpr std::u16string_view kCode39Chars = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// ISO/IEC 16388 character patterns, nine elements each (bar first), "1" wide.
// clang-format off
constexpr std::u16string_view kCode39Patterns =
    u"000110100" u"100100001" u"001100001" u"101100000" u"000110001"  // 0-4
    u"100110000" u"001110000" u"000100101" u"100100100" u"001100100"  // 5-9
    u"100001001" u"001001001" u"101001000" u"000011001" u"100011000"  // A-E
    u"001011000" u"000001101" u"100001100" u"001001100" u"000011100"  // F-J
    u"100000011" u"001000011" u"101000010" u"000010011" u"100010010"  // K-O
    u"001010010" u"000000111" u"100000110" u"001000110" u"000010110"  // P-T
    u"110000001" u"011000001" u"111000000" u"010010001" u"110010000"  // U-Y
    u"011010000" u"010000101" u"110000100" u"011000100" u"010101000"  // Z - . space $
    u"010100010" u"010001010" u"000101010";                           // / + %
static_assert(kCode39Chars.size() == 43);
// clang-format on
static_assert(kCode39Patterns.size() == 9 * kCode39Chars.size(), "Code 39 table size mismatch");

constexpr std::u16string_view kCode39StartStop = u"010010100";

// Full-ASCII spellings by character code, two characters each; "x" marks a single character.
// clang-format off
constexpr std::u16string_view kCode39FullAscii =
    u"%U$A$B$C$D$E$F$G$H$I$J$K$L$M$N$O"  // 0-15
    u"$P$Q$R$S$T$U$V$W$X$Y$Z%A%B%C%D%E"  // 16-31
    u"x /A/B/C/D/E/F/G/H/I/J/K/L/M/N/O"  // 32-47
    u"x0x1x2x3x4x5x6x7x8x9/Z%F%G%H%I%J"  // 48-63
    u"%VxAxBxCxDxExFxGxHxIxJxKxLxMxNxO"  // 64-79
    u"xPxQxRxSxTxUxVxWxXxYxZ%K%L%M%N%O"  // 80-95
    u"%W+A+B+C+D+E+F+G+H+I+J+K+L+M+N+O"  // 96-111
    u"+P+Q+R+S+T+U+V+W+X+Y+Z%P%Q%R%S%T";  // 112-127
static_assert(kCode39FullAscii.size() == 256, "full-ASCII table size mismatch");
// clang-format on

void AppendCharacter(std::u16string& elements, std::size_t value) {
  // A pattern begins and ends with a bar, so a narrow space must come before it or two bars would
  // merge.
  elements += u'0';
  elements += kCode39Patterns.substr(value * 9, 9);
}

} // namespace

void EncodeCode39(ControlState& state, platform::PropertyNotifier& host, std::u16string_view text,
                  bool pzn_mode) {
  state.CharSet = kCode39Chars;
  // Cleared before validation so that an early return does not leave the former symbol in place.
  state.Modules.clear();
  std::u16string input;
  if (text.empty()) {
    if (!ValidateInput(state, host)) return;
    input = state.BarCodeInput;
  } else {
    input = text;
  }

  std::u16string elements(kCode39StartStop);
  // Widened from the 16-bit sum so that long inputs keep a correct check character.
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const std::size_t found = kCode39Chars.find(input[i]);
    // Prepared text holds only set characters; anything else would have no pattern.
    const std::size_t value = found == std::u16string_view::npos ? 0 : found;
    if (!pzn_mode) {
      // Plain Code 39 adds unweighted values: "AB" gives 10 + 11 = 21, and 21 mod 43 selects "L".
      sum += static_cast<std::int64_t>(value);
    } else if (i > 0) {
      // The leading "-" at index 0 stays out of the sum and the digits weigh 2 to 7: 123456 gives
      // 112, and 112 mod 11 = 2.
      sum += static_cast<std::int64_t>(i + 1) * static_cast<std::int64_t>(value);
    }
    AppendCharacter(elements, value);
  }

  if (state.UseCheckCode) {
    const auto check = static_cast<std::size_t>(sum % (pzn_mode ? 11 : 43));
    AppendCharacter(elements, check);
    state.CheckCode = std::u16string(1, kCode39Chars[check]);
    state.BarCodeOutput = state.BarCodeInput + state.CheckCode;
  } else {
    state.BarCodeOutput = state.BarCodeInput;
  }
  host.PropertyChanged(u"BarCodeOutput");

  // The closing start/stop pattern bypasses AppendCharacter, so its separating space is added
  // here.
  elements += u'0';
  elements += kCode39StartStop;
  state.Modules = std::move(elements);
  ExpandElements(state);
}

void EncodeCode39Ext(ControlState& state, platform::PropertyNotifier& host) {
  state.CharSet = CharacterRange(0, 127);
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;

  std::u16string spelled;
  for (char16_t c : state.BarCodeInput) {
    // Two characters per code: "a" is 97, so the entry starts at 194 and reads "+A". Validation
    // against 0 to 127 keeps the offset inside the table.
    const std::u16string_view entry = kCode39FullAscii.substr(static_cast<std::size_t>(c) * 2, 2);
    if (entry[0] == u'x') {
      spelled += entry[1];
    } else {
      spelled += entry;
    }
  }
  EncodeCode39(state, host, spelled, false);
}

void EncodePzn(ControlState& state, platform::PropertyNotifier& host) {
  state.CharSet = u"0123456789";
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;
  if (state.BarCodeInput.size() != 6) {
    RejectInput(state, host,
                u"takes 6 digits; the check digit is computed" + LengthGiven(state.BarCodeInput.size()));
    return;
  }
  // The "-" is drawn as part of the symbol, and prepending it makes the text seven characters
  // long.
  EncodeCode39(state, host, u"-" + state.BarCodeInput, true);
  state.BarCodeOutput = u"PZN - " + state.BarCodeOutput;
}

} // namespace quorvel
