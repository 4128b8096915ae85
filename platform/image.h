// A picture of a surface: whole pixels, 0x00RRGGBB each, rows from the top.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvel::platform {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

} // namespace quorvel::platform
