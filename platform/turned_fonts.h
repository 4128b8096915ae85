// The turned fonts a surface hands out as handles: created, selected and deleted by number.
// Inline, so that surfaces outside the library (the Qt printer object) share it too.
#pragma once

#include "platform/error.h"
#include "platform/surface.h"

#include <cstddef>
#include <map>
#include <string>

namespace quorvel::platform {

class TurnedFontTable {
public:
  // The face name is cut to the 31 characters a LOGFONT holds.
  FontHandle Create(const LogFont& font) {
    LogFont kept = font;
    if (kept.face_name.size() > 31) kept.face_name.resize(31);
    const FontHandle handle = next_++;
    fonts_.emplace(handle, kept);
    return handle;
  }
  // Returns the handle selected before; 0 goes back to the surface font.
  FontHandle Select(FontHandle font) {
    if (font != 0 && !fonts_.contains(font))
      throw Error("selecting a font that was never created: " + std::to_string(font));
    const FontHandle previous = selected_;
    selected_ = font;
    return previous;
  }
  // Deleting the selected font goes back to the surface font.
  void Delete(FontHandle font) {
    fonts_.erase(font);
    if (selected_ == font) selected_ = 0;
  }
  // Null while the surface font is selected.
  const LogFont* Selected() const { return selected_ != 0 ? &fonts_.at(selected_) : nullptr; }
  std::size_t LiveCount() const { return fonts_.size(); }

private:
  std::map<FontHandle, LogFont> fonts_;
  FontHandle next_ = 1;
  FontHandle selected_ = 0;
};

} // namespace quorvel::platform
