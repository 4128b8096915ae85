// The geometry the drawing layers share: which way the barcode runs, the control's extent along
// and across it, its self-sizing and its minimum thickness.
#pragma once

#include "core/state.h"
#include "platform/host.h"

namespace quorvel {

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
