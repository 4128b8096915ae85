// Pictures as PNG files and PNG bytes.
#pragma once

#include "platform/image.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace quorvel::platform {

// What a picture says of its resolution unless told: the screen's usual 96 pixels per inch.
inline constexpr double kScreenDotsPerInch = 96;

// Rows of 0x00RRGGBB pixels (the top byte is ignored), stride_pixels apart, in the smallest exact
// form: greyscale or palette of 1, 2, 4 or 8 bits when the picture has at most 256 colours, else
// RGB; with the resolution in a pHYs chunk when dots_per_inch is positive.
std::vector<std::uint8_t> EncodePng(const std::uint32_t* pixels, int width, int height,
                                    std::ptrdiff_t stride_pixels, double dots_per_inch);
// The same of rows anywhere in memory; a row that is the same pointer as the row above is not read
// again.
std::vector<std::uint8_t> EncodePng(const std::uint32_t* const* rows, int width, int height,
                                    double dots_per_inch);
std::vector<std::uint8_t> EncodePng(const Image& image, double dots_per_inch = kScreenDotsPerInch);
// Throws quorvel::Error when the bytes are not a PNG picture.
Image DecodePng(std::span<const std::uint8_t> bytes);

// Writes a temporary file beside the target and renames it over the target, so that the
// target is either the old file or the whole new one. Errors name the file.
void WritePng(const Image& image, const std::filesystem::path& path,
              double dots_per_inch = kScreenDotsPerInch);
Image ReadPng(const std::filesystem::path& path);

} // namespace quorvel::platform
