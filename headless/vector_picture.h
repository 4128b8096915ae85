// The control's screen picture as a vector drawing: the very boxes of its surface, pixel for pixel
// and crisp, with its text set as text (SVG text, PDF and EPS glyphs of an embedded font).
#pragma once

#include "headless/drawing_record.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel::platform {

enum class PictureFormat { kPng, kSvg, kPdf, kEps };

// "png", "svg", "pdf" or "eps", in any case; nothing for any other.
std::optional<PictureFormat> PictureFormatNamed(std::string_view name);
// By the file name's extension.
std::optional<PictureFormat> PictureFormatOfPath(const std::filesystem::path& path);

// One surface pixel is points_per_pixel points on paper (72 / the screen's pixels per inch keeps
// the picture's physical size); the SVG is drawn in px, one per surface pixel. PNG is not a
// vector format (an Error).
std::vector<std::uint8_t> RenderVectorPicture(const DrawingRecord& drawing, PictureFormat format,
                                              double points_per_pixel = 0.75);
// Written whole or not at all; errors name the file.
void WriteVectorPicture(const DrawingRecord& drawing, PictureFormat format, const std::filesystem::path& path,
                        double points_per_pixel = 0.75);

} // namespace quorvel::platform
