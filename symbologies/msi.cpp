#include "symbologies/msi.h"

#include <cstdint>

namespace quorvel {

namespace {

// MSI Plessey digit patterns: the four bits from the most significant, "10" for 1 and "01" for 0.
// clang-format off
constexpr std::u16string_view kMsiPatterns =
    u"01010101" u"01010110" u"01011001" u"01011010" u"01100101"  // 0-4
    u"01100110" u"01101001" u"01101010" u"10010101" u"10010110";  // 5-9
static_assert(kMsiPatterns.size() == 80, "MSI table size mismatch");
// clang-format on

constexpr bool PatternsSpellTheirBits() {
  for (std::size_t digit = 0; digit < 10; ++digit)
    for (std::size_t bit = 0; bit < 4; ++bit) {
      const bool set = (digit >> (3 - bit)) & 1;
      if (kMsiPatterns.substr(digit * 8 + bit * 2, 2) != (set ? u"10" : u"01")) return false;
    }
  return true;
}
static_assert(PatternsSpellTheirBits(), "MSI pattern disagrees with its digit's bits");

constexpr std::u16string_view kMsiStart = u"10";
constexpr std::u16string_view kMsiStop = u"010";

std::u16string_view Pattern(char16_t digit) {
  return kMsiPatterns.substr((digit - u'0') * 8u, 8);
}

} // namespace

void EncodeMsi(ControlState& state, platform::PropertyNotifier& host) {
  state.CharSet = u"0123456789";
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;

  std::u16string elements(kMsiStart);
  for (char16_t c : state.BarCodeInput)
    elements += Pattern(c);

  state.BarCodeOutput = state.BarCodeInput;
  if (state.UseCheckCode) {
    // Deliberately not the published Luhn-based MSI check: doubled digits stay whole and the
    // doubled positions count from the left.
    std::int64_t even = 0, odd = 0;
    for (std::size_t i = 0; i < state.BarCodeInput.size(); ++i)
      ((i + 1) % 2 == 0 ? even : odd) += state.BarCodeInput[i] - u'0';
    const auto check = static_cast<char16_t>(u'0' + (10 - (2 * even + odd) % 10) % 10);
    elements += Pattern(check);
    state.CheckCode = std::u16string(1, check);
    state.BarCodeOutput += check;
  }

  elements += kMsiStop;
  state.Modules = std::move(elements);
  ExpandElements(state);
}

} // namespace quorvel
