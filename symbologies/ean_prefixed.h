// EAN symbols whose first digits the style fixes: JAN-13 and JAN-8 ("49"), EAN-99 ("99") and the
// book and serial numbers ISBN (978), ISMN (979) and ISSN (977).
#pragma once

#include "symbologies/encoder.h"

#include <cstdint>

namespace quorvel {

// 10, 12 or 15 digits (data, or data with a two- or five-digit add-on) behind "49".
void EncodeJan13(ControlState& state, platform::PropertyNotifier& host);
// 5, 7 or 10 digits behind "49", as EAN-8.
void EncodeJan8(ControlState& state, platform::PropertyNotifier& host);
// 10, 12 or 15 digits behind "99".
void EncodeEan99(ControlState& state, platform::PropertyNotifier& host);
// 9, 11 or 14 digits behind "97" and the digit selector + 7 (selector 1 ISBN, 2 ISMN, 0 ISSN).
// Also sets ISBNOutput: d-dddddd-dd-c from the first nine digits, c a modulo-11 check or "X".
void EncodeBookNumber(ControlState& state, platform::PropertyNotifier& host, std::int32_t selector);

// The digits a prefixed style puts before its input ("49" for JAN-13); empty for other styles.
std::u16string_view NumberPrefix(std::int32_t style);

} // namespace quorvel
