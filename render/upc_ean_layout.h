// The retail layout of the UPC/EAN family on screen: long guard bars, digit groups under the
// halves, the leading and trailing digits outside the guards, add-on digits above their bars and
// the book-number line above the symbol.
#pragma once

#include "core/state.h"
#include "platform/host.h"

namespace quorvel {

void RenderUpcEanStandard(ControlState& state, platform::ControlHost& host);

} // namespace quorvel
