/*
 * Converts the control's printed lengths into the printer's current unit, and fills boxes after
 * turning their corners by the control's orientation.
 */
#include "print/printer_geometry.h"

#include "render/text.h"

namespace quorvel {

PrinterMeasures MeasuresOf(const ControlState& state, const platform::Surface& printer) {
  const std::int32_t unit = printer.ScaleMode();
  const std::int32_t from = state.PrinterScaleMode;
  return {
      .module = static_cast<float>(printer.ScaleX(state.PrinterLineWidth, from, unit)),
      .pixel = static_cast<float>(printer.ScaleX(1, platform::kUnitPixels, unit)),
      .height = static_cast<float>(printer.ScaleY(state.PrinterBarcodeHeight, from, unit)),
      .width = static_cast<float>(printer.ScaleY(state.PrinterBarcodeWidth, from, unit)),
  };
}

void FillMappedBox(const ControlState& state, platform::Surface& printer, float left, float top, float right,
                   float bottom, float along, float across, float origin_x, float origin_y, Colour colour) {
  // The four edges are this call's own copies and are changed in place. They are offsets from the
  // origin, so the turning has to come before origin_x and origin_y are added.
  RotatePrinterLine(state, left, top, right, bottom, along, across);
  printer.FillBox(origin_x + left, origin_y + top, origin_x + right, origin_y + bottom, colour);
}

} // namespace quorvel
