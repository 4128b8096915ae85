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
// "ValidInput". Empty input is valid. Clears RejectReason, or names the first character missing.
bool ValidateInput(ControlState& state, platform::PropertyNotifier& host);

// A rule of the style broke after validation: ValidInput False, notified again, and the rule in
// words in RejectReason ("takes 6 digits; 7 given").
void RejectInput(ControlState& state, platform::PropertyNotifier& host, std::u16string reason);

// The reason of a character missing from CharSet, at a 0-based position of the input.
std::u16string MissingCharacterReason(const ControlState& state, char16_t c, std::size_t position);
std::u16string DecimalText(std::size_t n);
// "; 7 given", the closing words of a length rule.
std::u16string LengthGiven(std::size_t length);

// Modules as an element string ("0" narrow, "2" three modules, else wide) becomes modules.
void ExpandElements(ControlState& state);
// Modules as a width string (one digit per element) becomes modules.
void ExpandWidths(ControlState& state);

// The characters with codes first to last, in ascending order.
std::u16string CharacterRange(char16_t first, char16_t last);

} // namespace quorvel
