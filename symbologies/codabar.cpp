#include "symbologies/codabar.h"

namespace quorvel {

namespace {

constexpr std::u16string_view kCodabarChars = u"0123456789-$:/.+";

// Standard Codabar character patterns, seven elements each (bar first), "1" wide.
// clang-format off
constexpr std::u16string_view kCodabarPatterns =
    u"0000011" u"0000110" u"0001001" u"1100000" u"0010010"             // 0-4
    u"1000010" u"0100001" u"0100100" u"0110000" u"1001000"             // 5-9
    u"0001100" u"0011000" u"1000101" u"1010001" u"1010100" u"0010101";  // - $ : / . +
static_assert(kCodabarPatterns.size() == 7 * kCodabarChars.size(), "Codabar table size mismatch");
// clang-format on

// Standard Codabar start/stop patterns for A, B, C, D.
constexpr std::u16string_view kCodabarStartStop = u"0011010"
                                                  u"0101001"
                                                  u"0001011"
                                                  u"0001110";
static_assert(kCodabarStartStop.size() == 28, "Codabar start/stop table size mismatch");

// Enumeration writes are not range-checked; a letter outside A to D has no pattern.
std::u16string_view StartStop(std::int32_t letter) {
  if (letter < qv_CodeA || letter > qv_CodeD) return {};
  return kCodabarStartStop.substr(static_cast<std::size_t>(letter) * 7, 7);
}

} // namespace

void EncodeCodabar(ControlState& state, platform::PropertyNotifier& host, bool rationalized) {
  state.CharSet = kCodabarChars;
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;
  if (state.BarCodeInput.empty() || state.BarCodeInput.size() > 40) {
    RejectInput(state, host, u"takes 1 to 40 characters" + LengthGiven(state.BarCodeInput.size()));
    return;
  }

  std::u16string elements;
  if (!rationalized) elements = StartStop(state.CodabarStart);
  for (std::size_t i = 0; i < state.BarCodeInput.size(); ++i) {
    // Without a start character the first data character opens the symbol: no gap before it.
    if (!rationalized || i > 0) elements += u'0';
    elements += kCodabarPatterns.substr(kCodabarChars.find(state.BarCodeInput[i]) * 7, 7);
  }
  state.BarCodeOutput = state.BarCodeInput;
  if (!rationalized) {
    elements += u'0';
    elements += StartStop(state.CodabarEnd);
  }
  state.Modules = std::move(elements);
  ExpandElements(state);
}

} // namespace quorvel
