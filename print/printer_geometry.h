// What both printer layouts share: the control's lengths in the printer's current unit, converted
// afresh on every call, and boxes drawn through the orientation mapping.
#pragma once

#include "core/state.h"
#include "platform/surface.h"

namespace quorvel {

struct PrinterMeasures {
  float module; // m: PrinterLineWidth
  float pixel;  // p: one device pixel of the printer
  float height; // H: PrinterBarcodeHeight
  float width;  // W: PrinterBarcodeWidth, converted vertically as the rotation box's length
};

PrinterMeasures MeasuresOf(const ControlState& state, const platform::Surface& printer);

// A box relative to the origin in the unrotated frame (u along the bars, v across), mapped
// inside along by across and filled at the origin plus the mapped corners.
void FillMappedBox(const ControlState& state, platform::Surface& printer, float left, float top, float right,
                   float bottom, float along, float across, float origin_x, float origin_y, Colour colour);

} // namespace quorvel
