// The retail layout of the UPC/EAN family on the printer: long guard bars, digit groups in a
// font fitted to them, the leading and trailing digits outside the guards, add-on digits above
// their bars and the book-number line above the symbol.
#pragma once

#include "core/state.h"
#include "platform/host.h"

namespace quorvel {

// origin_x, origin_y: the symbol box's top-left corner, already in the printer's unit. Writes
// PrinterDigitFontSize and the printer ink values of the digit font; the printer's font gets its
// size back unless the printer fails on the way.
void RenderUpcEanToPrinter(ControlState& state, platform::ControlHost& host, float origin_x, float origin_y);

} // namespace quorvel
