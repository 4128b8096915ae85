// The desktop's clipboard, reached through the desktop's own clipboard tool: wl-copy under
// Wayland ($WAYLAND_DISPLAY), else xclip under X ($DISPLAY). Pictures go there as PNG.
#pragma once

#include "platform/clipboard.h"

#include <string>
#include <vector>

namespace quorvel::platform {

// Every operation throws quorvel::Error when there is no display, or when the tool is missing
// or fails.
class DesktopClipboard : public Clipboard {
public:
  void Clear() override;
  void SetData(const Image& picture, std::int32_t format) override;
};

// The tool's argument list for the current display, without the program's path.
struct ClipboardCommand {
  std::string program;
  std::vector<std::string> arguments;
};
// Empty program when there is no display.
ClipboardCommand ClipboardCommandFor(bool clear);

} // namespace quorvel::platform
