// Handing the drawn barcode to the host: exactly what the last rendering left on the surface.
#pragma once

#include "core/state.h"
#include "platform/host.h"
#include "platform/image.h"

#include <memory>

namespace quorvel {

// The control surface's picture; null when the last build rejected its input.
std::shared_ptr<const platform::Image> Picture(const ControlState& state, platform::ControlHost& host);
// Empties the system clipboard, then puts the picture on it as a bitmap unless the input was rejected.
void CopyToClipboard(const ControlState& state, platform::ControlHost& host);

} // namespace quorvel
