// Drawing the current barcode on the control's own surface: the frame of the layout, the
// control's self-sizing and its minimum thickness.
//
// Layout works in an unrotated frame of twips: x along the barcode, y across it, (0, 0) at the
// top-left corner of the unrotated control; boxes and text are mapped for the orientation only
// when drawn.
#pragma once

#include "control/state.h"
#include "platform/host.h"

namespace quorvel {

// Draws the last build: nothing before the orientation is set, the cross for rejected input,
// else the bars and text (or the retail layout of the UPC/EAN family), sizing the control to them.
void RenderBarcode(ControlState& state, platform::ControlHost& host);

// qv_0 and qv_180; every other value counts as vertical.
bool IsHorizontal(const ControlState& state);
// The control's outer extent along and across the barcode, in twips.
float ExtentAlong(const ControlState& state, const platform::ControlHost& host);
float ExtentAcross(const ControlState& state, const platform::ControlHost& host);
// 1 for qv_OnePixel, else 2.
int PixelsPerModule(const ControlState& state);

// Makes the control (or, without auto-size, the surface's scale along the barcode) span the
// length; Resizing is True meanwhile, so the resize this causes does not rebuild.
void ApplyBarcodeLength(ControlState& state, platform::ControlHost& host, float length);
void ApplyBarcodeThickness(ControlState& state, platform::ControlHost& host, float thickness);
// Thickens the control to the room the bars and the text need; never makes it thinner.
void EnsureMinimumExtent(ControlState& state, platform::ControlHost& host);

} // namespace quorvel
