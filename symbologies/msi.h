// MSI Plessey: digits with an optional modulo-10 check digit of our own weighting.
#pragma once

#include "symbologies/encoder.h"

namespace quorvel {

// With UseCheckCode the check digit is (10 - (2 E + O) mod 10) mod 10, E and O the sums of the
// digits at even and odd positions counted from the left. Any length is accepted.
void EncodeMsi(ControlState& state, platform::PropertyNotifier& host);

} // namespace quorvel
