// The shape every encoder shares: a free function over the control state that may notify the host.
//
// Contract: set CharSet, empty Modules, ValidateInput (stop when it fails), apply the style's own
// rules (RejectInput when one fails), write CheckCode and BarCodeOutput, leave the module string.
#pragma once

#include "core/state.h"
#include "platform/host.h"

#include <string_view>

namespace quorvel {

using Encoder = void (*)(ControlState& state, platform::PropertyNotifier& host);

// True when every character of BarCodeInput occurs in CharSet (exact, case-sensitive); notifies
// "ValidInput". Empty input is valid.
bool ValidateInput(ControlState& state, platform::PropertyNotifier& host);

// A rule of the style broke after validation: ValidInput False, notified again.
void RejectInput(ControlState& state, platform::PropertyNotifier& host);

// Modules as an element string ("0" narrow, "2" three modules, else wide) becomes modules.
void ExpandElements(ControlState& state);
// Modules as a width string (one digit per element) becomes modules.
void ExpandWidths(ControlState& state);

// The characters with codes first to last, in ascending order.
std::u16string CharacterRange(char16_t first, char16_t last);

} // namespace quorvel
