#include "symbologies/code11.h"

#include <cstdint>

namespace quorvel {

namespace {

// A character's value is its index here; the hyphen is 10.
constexpr std::u16string_view kCode11Chars = u"0123456789-";

// Standard Code 11 character patterns, five elements each (bar first), "1" wide.
// clang-format off
constexpr std::u16string_view kCode11Patterns =
    u"00001" u"10001" u"01001" u"11000" u"00101"  // 0-4
    u"10100" u"01100" u"00011" u"10010" u"10000"  // 5-9
    u"00100";                                     // -
static_assert(kCode11Patterns.size() == 5 * kCode11Chars.size(), "Code 11 table size mismatch");
// clang-format on

constexpr std::u16string_view kCode11StartStop = u"00110";

// Weights run 1, 2, 3, … from the last character and never wrap back to 1.
char16_t WeightedCheck(std::u16string_view text) {
  // Formed 64 bits wide: a 16-bit sum would overflow from about 80 characters on.
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto weight = static_cast<std::int64_t>(text.size() - i);
    sum += weight * static_cast<std::int64_t>(kCode11Chars.find(text[i]));
  }
  return kCode11Chars[static_cast<std::size_t>(sum % 11)];
}

} // namespace

void EncodeCode11(ControlState& state, platform::PropertyNotifier& host) {
  state.CharSet = kCode11Chars;
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;

  std::u16string output = state.BarCodeInput;
  const bool two_checks = state.Code11CheckCharacters == qv_Two ||
                          (state.Code11CheckCharacters == qv_Auto && state.BarCodeInput.size() > 10);
  output += WeightedCheck(output);
  if (two_checks) output += WeightedCheck(output);
  state.BarCodeOutput = output;

  std::u16string elements(kCode11StartStop);
  for (char16_t c : output) {
    elements += u'0';
    elements += kCode11Patterns.substr(kCode11Chars.find(c) * 5, 5);
  }
  elements += u'0';
  elements += kCode11StartStop;
  state.Modules = std::move(elements);
  ExpandElements(state);
}

} // namespace quorvel
