// Code 11: digits and hyphen with one or two modulo-11 check characters.
#pragma once

#include "symbologies/encoder.h"

namespace quorvel {

// Always adds the check character C, and K as Code11CheckCharacters asks (qv_Auto: for more than
// ten input characters). Any length is accepted.
void EncodeCode11(ControlState& state, platform::PropertyNotifier& host);

} // namespace quorvel
