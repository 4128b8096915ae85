// Pieces the retail UPC/EAN layouts share on screen and on paper.
#pragma once

#include "core/state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvel {

// Modules first to last, 1-based, both included.
struct ModuleRange {
  int first, last;
};

// The guard bars (and for UPC-A the outer digits' bars) that reach down between the digits.
inline bool IsLongBar(const std::array<ModuleRange, 4>& long_bars, int module) {
  for (const ModuleRange& range : long_bars)
    if (module >= range.first && module <= range.last) return true;
  return false;
}

// "ISBN", "ISMN" or "ISSN" for the book and serial styles; empty for the others.
inline std::u16string_view BookLabel(std::int32_t style) {
  switch (style) {
  case qv_ISBN:
    return u"ISBN";
  case qv_ISMN:
    return u"ISMN";
  case qv_ISSN:
    return u"ISSN";
  default:
    return {};
  }
}

// Characters from a 1-based position; fewer when the text is shorter.
inline std::u16string_view Part(std::u16string_view text, std::size_t position, std::size_t count) {
  if (position == 0 || position > text.size()) return {};
  return text.substr(position - 1, count);
}

inline std::u16string_view TrimSpaces(std::u16string_view text) {
  const std::size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

} // namespace quorvel
