// The desktop's clipboard as Qt reaches it: pictures go there as images.
#pragma once

#include "platform/clipboard.h"

namespace quorvel::platform::qt {

// Needs a QGuiApplication; a format other than a bitmap is an Error.
class QtClipboard : public Clipboard {
public:
  void Clear() override;
  void SetData(const Image& picture, std::int32_t format) override;
};

} // namespace quorvel::platform::qt
