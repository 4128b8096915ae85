// Font sizes changed for drawing are set back before the drawing returns, errors included.
#pragma once

#include "platform/font.h"

namespace quorvel {

class FontSizeScope {
public:
  explicit FontSizeScope(platform::FontRef font) : font_(std::move(font)), size_(font_->Size()) {}
  ~FontSizeScope() { font_->SetSize(size_); }
  FontSizeScope(const FontSizeScope&) = delete;
  FontSizeScope& operator=(const FontSizeScope&) = delete;

  float noted_size() const { return size_; }

private:
  platform::FontRef font_;
  float size_;
};

} // namespace quorvel
