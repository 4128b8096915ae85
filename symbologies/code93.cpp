#include "symbologies/code93.h"

#include <cstdint>

namespace quorvel {

namespace {

// "a" to "d" stand for the shift characters ($), (%), (/) and (+).
constexpr std::u16string_view kCode93Chars = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%abcd";

// AIM USS-93 character widths, six per value (bar first), nine modules each.
// clang-format off
constexpr std::u16string_view kCode93Widths =
    u"131112" u"111213" u"111312" u"111411" u"121113" u"121212" u"121311" u"111114"  // 0-7
    u"131211" u"141111" u"211113" u"211212" u"211311" u"221112" u"221211" u"231111"  // 8-9 A-F
    u"112113" u"112212" u"112311" u"122112" u"132111" u"111123" u"111222" u"111321"  // G-N
    u"121122" u"131121" u"212112" u"212211" u"211122" u"211221" u"221121" u"222111"  // O-V
    u"112122" u"112221" u"122121" u"123111" u"121131" u"311112" u"311211" u"321111"  // W-Z - . space $
    u"112131" u"113121" u"211131" u"121221" u"312111" u"311121" u"122211";           // / + % ($) (%) (/) (+)
static_assert(kCode93Chars.size() == 47);
// clang-format on
static_assert(kCode93Widths.size() == 6 * kCode93Chars.size(), "Code 93 table size mismatch");

constexpr bool EveryRowHasModules(std::u16string_view widths, std::size_t row, std::size_t modules) {
  for (std::size_t start = 0; start < widths.size(); start += row) {
    std::size_t sum = 0;
    for (std::size_t i = start; i < start + row; ++i)
      sum += widths[i] - u'0';
    if (sum != modules) return false;
  }
  return true;
}
static_assert(EveryRowHasModules(kCode93Widths, 6, 9), "a Code 93 character is nine modules");

constexpr std::u16string_view kCode93Start = u"111141";
constexpr std::u16string_view kCode93Stop = u"1111411"; // with the termination bar

// Full-ASCII spellings by character code, two characters each; "x" marks a single character.
// clang-format off
constexpr std::u16string_view kCode93FullAscii =
    u"bUaAaBaCaDaEaFaGaHaIaJaKaLaMaNaO"  // 0-15
    u"aPaQaRaSaTaUaVaWaXaYaZbAbBbCbDbE"  // 16-31
    u"x cAcBcCx$x%cFcGcHcIcJx+cLx-x.x/"  // 32-47
    u"x0x1x2x3x4x5x6x7x8x9cZbFbGbHbIbJ"  // 48-63
    u"bVxAxBxCxDxExFxGxHxIxJxKxLxMxNxO"  // 64-79
    u"xPxQxRxSxTxUxVxWxXxYxZbKbLbMbNbO"  // 80-95
    u"bWdAdBdCdDdEdFdGdHdIdJdKdLdMdNdO"  // 96-111
    u"dPdQdRdSdTdUdVdWdXdYdZbPbQbRbSbT";  // 112-127
static_assert(kCode93FullAscii.size() == 256, "full-ASCII table size mismatch");
// clang-format on

constexpr std::u16string_view kShiftNames[] = {u"($)", u"(%)", u"(/)", u"(+)"};

std::size_t ValueOf(char16_t c) {
  const std::size_t found = kCode93Chars.find(c);
  // Prepared text holds only set characters; anything else would have no pattern.
  return found == std::u16string_view::npos ? 0 : found;
}

// Weights 1 to max_weight from the right, repeating.
std::size_t CheckValue(std::u16string_view text, std::size_t max_weight) {
  // Widened from the 16-bit sum so that long inputs keep correct check characters.
  std::int64_t sum = 0;
  for (std::size_t j = 1; j <= text.size(); ++j) {
    const auto weight = static_cast<std::int64_t>((j - 1) % max_weight + 1);
    sum += weight * static_cast<std::int64_t>(ValueOf(text[text.size() - j]));
  }
  return static_cast<std::size_t>(sum % 47);
}

std::u16string_view CheckName(std::size_t value) {
  return value <= 42 ? kCode93Chars.substr(value, 1) : kShiftNames[value - 43];
}

} // namespace

void EncodeCode93(ControlState& state, platform::PropertyNotifier& host, std::u16string_view text) {
  state.CharSet = kCode93Chars;
  state.Modules.clear();
  std::u16string symbol;
  if (text.empty()) {
    if (!ValidateInput(state, host)) return;
    symbol = state.BarCodeInput;
  } else {
    symbol = text;
  }

  if (state.UseCheckCode) {
    const std::size_t c = CheckValue(symbol, 20);
    state.CheckCode = CheckName(c);
    symbol += kCode93Chars[c];
    const std::size_t k = CheckValue(symbol, 15);
    state.CheckCode += CheckName(k);
    symbol += kCode93Chars[k];
    state.BarCodeOutput = state.BarCodeInput + state.CheckCode;
  } else {
    state.BarCodeOutput = state.BarCodeInput;
  }
  host.PropertyChanged(u"BarCodeOutput");

  std::u16string widths(kCode93Start);
  for (char16_t c : symbol)
    widths += kCode93Widths.substr(ValueOf(c) * 6, 6);
  widths += kCode93Stop;
  state.Modules = std::move(widths);
  ExpandWidths(state);
}

void EncodeCode93Ext(ControlState& state, platform::PropertyNotifier& host) {
  state.CharSet = CharacterRange(0, 127);
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;

  std::u16string spelled;
  for (char16_t c : state.BarCodeInput) {
    const std::u16string_view entry = kCode93FullAscii.substr(static_cast<std::size_t>(c) * 2, 2);
    if (entry[0] == u'x') {
      spelled += entry[1];
    } else {
      spelled += entry;
    }
  }
  EncodeCode93(state, host, spelled);
}

} // namespace quorvel
