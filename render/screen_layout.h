// Drawing the current barcode on the control's own surface.
#pragma once

#include "control/state.h"
#include "platform/host.h"

namespace quorvel {

// Draws the last build: nothing before the orientation is set, the cross for rejected input.
void RenderBarcode(ControlState& state, platform::ControlHost& host);

}  // namespace quorvel
