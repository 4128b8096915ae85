// The system clipboard, as the control uses it.
#pragma once

#include <cstdint>
#include <quorvel/core/export.h>
#include <quorvel/platform/image.h>

namespace quorvel::platform {

constexpr std::int32_t kClipboardBitmap = 2;

class QUORVEL_EXPORT Clipboard {
public:
  virtual ~Clipboard() = default;
  virtual void Clear() = 0;
  virtual void SetData(const Image& picture, std::int32_t format) = 0;
};

} // namespace quorvel::platform
