// Drawing the current barcode on the control's own surface.
//
// Layout works in an unrotated frame of twips: x along the barcode, y across it, (0, 0) at the
// top-left corner of the unrotated control; boxes and text are mapped for the orientation only
// when drawn.
#pragma once

#include "core/state.h"
#include "platform/host.h"

namespace quorvel {

// Draws the last build: nothing before the orientation is set, the cross for rejected input,
// else the bars and text (or the retail layout of the UPC/EAN family), sizing the control to them.
void RenderBarcode(ControlState& state, platform::ControlHost& host);
} // namespace quorvel
