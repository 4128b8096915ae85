// A clipboard of the process's own, for hosts without a desktop.
#pragma once

#include "platform/clipboard.h"

#include <optional>

namespace quorvel::platform {

class MemoryClipboard : public Clipboard {
public:
  void Clear() override {
    picture.reset();
    format = 0;
  }
  void SetData(const Image& image, std::int32_t data_format) override {
    picture = image;
    format = data_format;
  }

  std::optional<Image> picture;
  std::int32_t format = 0;
};

} // namespace quorvel::platform
