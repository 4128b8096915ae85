/*
 * Takes the surface's image, either into a shared picture or onto the clipboard, and hands out
 * nothing for rejected input.
 */
#include "render/picture.h"

#include "platform/clipboard.h"
#include "platform/image_memory.h"
#include "platform/surface.h"

namespace quorvel {

std::shared_ptr<const platform::Image> Picture(const ControlState& state, platform::ControlHost& host) {
  if (!state.ValidInput) return nullptr;
  // Its memory goes back to the thread's next picture when the last holder lets it go.
  return std::shared_ptr<const platform::Image>(new platform::Image(host.ControlSurface().GetImage()),
                                                [](const platform::Image* image) {
                                                  // The image was created non-const, so the cast is
                                                  // allowed. Its pixels must be moved out before the
                                                  // delete, while the image still exists.
                                                  auto* own = const_cast<platform::Image*>(image);
                                                  platform::KeepImageMemory(std::move(own->pixels));
                                                  delete own;
                                                });
}

void CopyToClipboard(const ControlState& state, platform::ControlHost& host) {
  platform::Clipboard& clipboard = host.SystemClipboard();
  // Cleared before the check, so that rejected input leaves no earlier picture to paste.
  clipboard.Clear();
  if (state.ValidInput) clipboard.SetData(host.ControlSurface().GetImage(), platform::kClipboardBitmap);
}

} // namespace quorvel
