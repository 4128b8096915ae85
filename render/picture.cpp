#include "render/picture.h"

#include "platform/clipboard.h"
#include "platform/surface.h"

namespace quorvel {

std::shared_ptr<const platform::Image> Picture(const ControlState& state, platform::ControlHost& host) {
  if (!state.ValidInput) return nullptr;
  return std::make_shared<const platform::Image>(host.ControlSurface().GetImage());
}

void CopyToClipboard(const ControlState& state, platform::ControlHost& host) {
  platform::Clipboard& clipboard = host.SystemClipboard();
  clipboard.Clear();
  if (state.ValidInput) clipboard.SetData(host.ControlSurface().GetImage(), platform::kClipboardBitmap);
}

} // namespace quorvel
