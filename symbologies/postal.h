// The postal codes: Postnet and the Royal Mail four-state customer code. Their Modules hold one
// code per bar, not modules; the renderers space the bars themselves.
#pragma once

#include "symbologies/encoder.h"

namespace quorvel {

// Codes "1" full bar, "0" half bar; frame bars around the digits. Any number of digits.
void EncodePostnet(ControlState& state, platform::PropertyNotifier& host);
// Codes "0" tracker, "1" ascender, "2" descender, "3" full; start "1", stop "3".
void EncodeRoyalMail(ControlState& state, platform::PropertyNotifier& host);

} // namespace quorvel
