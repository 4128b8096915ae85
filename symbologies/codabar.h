// Codabar, plain (start and stop letters from CodabarStart and CodabarEnd) and rationalized
// (the data characters alone).
#pragma once

#include "symbologies/encoder.h"

namespace quorvel {

// Accepts 1 to 40 characters of "0123456789-$:/.+"; no check character.
void EncodeCodabar(ControlState& state, platform::PropertyNotifier& host, bool rationalized);

} // namespace quorvel
