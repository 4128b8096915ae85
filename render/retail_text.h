// Pieces the retail UPC/EAN layouts share on screen and on paper.
#pragma once

#include "core/state.h"
#include "symbologies/styles.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvel {

// "ISBN", "ISMN" or "ISSN" for the book and serial styles; empty for the others.
inline std::u16string_view BookLabel(std::int32_t style) {
  return TraitsOf(style).label;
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
