// Decoded pixels of many builds and printed pages, as a hash and size per case: the record that
// drawing and writing pictures faster leaves every pixel as it was.
#pragma once

#include "platform/image.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvel::testing {

struct PixelCase {
  std::string name;
  int width = 0;
  int height = 0;
  std::uint64_t hash = 0;
  bool operator==(const PixelCase&) const = default;
};

std::uint64_t HashPixels(const platform::Image& image);

// Every style by orientation, text and retail layout, at several resolutions and fonts.
std::vector<PixelCase> ScreenPixelCases();
// BarcodePrint on PNG raster pages written into folder and read back.
std::vector<PixelCase> PagePixelCases(const std::filesystem::path& folder);

std::string FormatPixelCases(const std::vector<PixelCase>& cases);
std::vector<PixelCase> ParsePixelCases(const std::string& text);

} // namespace quorvel::testing
