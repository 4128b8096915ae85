// Pictures as PNG files and PNG bytes.
#pragma once

#include "platform/image.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace quorvel::platform {

std::vector<std::uint8_t> EncodePng(const Image& image);
// Throws quorvel::Error when the bytes are not a PNG picture.
Image DecodePng(std::span<const std::uint8_t> bytes);

// Writes a temporary file beside the target and renames it over the target, so that the
// target is either the old file or the whole new one. Errors name the file.
void WritePng(const Image& image, const std::filesystem::path& path);
Image ReadPng(const std::filesystem::path& path);

} // namespace quorvel::platform
