// Text placed by its ink: measuring the ink of the text's cell, printing turned text at a
// position of the layout frame, and the font search of the UPC/EAN digit groups. Each routine
// works on the control's surface when printer is null, and on the printer surface otherwise.
#pragma once

#include "core/state.h"
#include "platform/host.h"
#include "platform/surface.h"

#include <cstdint>
#include <string_view>

namespace quorvel {

// Blank rows above and below the ink of DisplayText ("0" when it is blank) and rows holding
// ink, scanned on the measuring box within the cell of one "0": into InkTop, InkBottom and
// InkHeight for the screen, into the printer ink values in printer units for a printer.
void MeasureTextInk(ControlState& state, platform::ControlHost& host, platform::Surface* printer);

// Prints text at the surface's current position, taken in the layout frame: mapped for the
// orientation and, when turned, in a turned font created for this call and deleted right after.
// With a printer, the barcode's unrotated extents and the page position of its top-left corner
// in printer units.
void OutputText(ControlState& state, platform::ControlHost& host, std::u16string_view text,
                platform::Surface* printer, float along = 0, float across = 0, float origin_x = 0,
                float origin_y = 0);

// The LOGFONT height of the turned font for the target's font size: the character height of its
// nearest whole point size in pixels of a 96 dpi screen (at least 8), in the screen's own pixels
// for the screen; a printer takes the 96 dpi height and scales it to its dots.
std::int16_t RotatedFontHeight(const ControlState& state, platform::ControlHost& host,
                               platform::Surface* printer);

// The printer's orientation mapping inside a box along by across; x2 = -999 maps one point.
void RotatePrinterLine(const ControlState& state, float& x1, float& y1, float& x2, float& y2, float along,
                       float across);

// Stores in PrinterDigitFontSize the largest size, in steps of 0.1 point, at which the style's
// sample group of zeros is not wider than its group of modules; the target's font keeps its size.
void FitUpcEanDigitFont(ControlState& state, platform::ControlHost& host, platform::Surface* printer);

// The human-readable line of the general screen layout, under the bars by its ink.
void DrawScreenText(ControlState& state, platform::ControlHost& host);

} // namespace quorvel
