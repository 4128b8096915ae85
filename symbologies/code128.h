// The Code 128 family: automatic code sets, UCC/EAN-128 and the fixed sets A, B and C.
#pragma once

#include "symbologies/encoder.h"

#include <string>
#include <string_view>

namespace quorvel {

// Automatic choice of code sets over codes 0 to 127; leading_fnc1 puts FNC1 right after the start
// (UCC/EAN-128). Validates before emptying Modules, so a rejected input leaves the previous symbol.
void EncodeCode128(ControlState& state, platform::PropertyNotifier& host, bool leading_fnc1);
// One fixed code set: A (codes 32 to 95, then 0 to 31) or B (codes 32 to 127).
void EncodeCode128AB(ControlState& state, platform::PropertyNotifier& host, bool set_a);
// Digit pairs in set C; an odd digit count is rejected.
void EncodeCode128C(ControlState& state, platform::PropertyNotifier& host);

// One letter "A", "B" or "C" per position of input; both digits of a set-C pair carry "C".
std::u16string ChooseCode128Sets(std::u16string_view input, std::u16string_view set_a,
                                 std::u16string_view set_b);

// The widths of the symbol values 0 to 102, six digits per value, in value order.
std::u16string_view Code128Patterns();

} // namespace quorvel
