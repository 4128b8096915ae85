#include "symbologies/encoder.h"

namespace quorvel {

bool ValidateInput(ControlState& state, platform::PropertyNotifier& host) {
  state.ValidInput = true;
  for (char16_t c : state.BarCodeInput) {
    if (state.CharSet.find(c) == std::u16string::npos) {
      state.ValidInput = false;
      break;
    }
  }
  host.PropertyChanged(u"ValidInput");
  return state.ValidInput;
}

void RejectInput(ControlState& state, platform::PropertyNotifier& host) {
  state.ValidInput = false;
  host.PropertyChanged(u"ValidInput");
}

// Both expanders take strings of any length; the 32767-character limit of a 16-bit position
// counter has no reason to exist here.
void ExpandElements(ControlState& state) {
  const std::size_t wide = state.WideNarrowRatio == 2 ? 2 : 3;
  std::u16string modules;
  modules.reserve(state.Modules.size() * 2);
  for (std::size_t i = 0; i < state.Modules.size(); ++i) {
    const char16_t element = state.Modules[i];
    const std::size_t width = element == u'2' ? 3 : element == u'0' ? 1 : wide;
    modules.append(width, i % 2 == 0 ? u'1' : u'0');
  }
  state.Modules = std::move(modules);
}

void ExpandWidths(ControlState& state) {
  std::u16string modules;
  modules.reserve(state.Modules.size() * 3);
  for (std::size_t i = 0; i < state.Modules.size(); ++i) {
    const char16_t digit = state.Modules[i];
    const std::size_t width = digit >= u'0' && digit <= u'9' ? digit - u'0' : 0;
    modules.append(width, i % 2 == 0 ? u'1' : u'0');
  }
  state.Modules = std::move(modules);
}

std::u16string CharacterRange(char16_t first, char16_t last) {
  std::u16string range;
  for (char32_t c = first; c <= last; ++c)
    range.push_back(static_cast<char16_t>(c));
  return range;
}

} // namespace quorvel
