// The last build drawn on the host's printer object in real numbers of the printer's own unit.
#pragma once

#include "core/state.h"
#include "platform/host.h"

namespace quorvel {

// Draws Modules as bars and DisplayText under them on PrinterObj, the symbol's box at (x, y) in
// PrinterScaleMode units, in the orientation of the control; the UPC/EAN family in its retail
// layout goes to RenderUpcEanToPrinter. Bars print black, the ITF bearer frame in BarsColor,
// text in the printer's fore colour and current font. Writes the printer ink values.
// Errors of the printer reach the caller, with what was drawn before them left on the page.
void RenderToPrinter(ControlState& state, platform::ControlHost& host, float x, float y);

} // namespace quorvel
