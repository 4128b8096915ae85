/*
 * Lets a thread reuse one pixel buffer between images, and gives the size of the real unit codes
 * in twips.
 */
#include "platform/surface.h"

#include "platform/error.h"
#include "platform/image_memory.h"

namespace quorvel::platform {

namespace {

constexpr std::size_t kKeptImagePixels = std::size_t{1} << 22;
thread_local std::vector<std::uint32_t> kept_image;

} // namespace

std::vector<std::uint32_t> TakeImageMemory() {
  std::vector<std::uint32_t> pixels;
  pixels.swap(kept_image);
  pixels.clear();
  return pixels;
}

// Keeps the buffer only if it is roomier than the one held and at most 4,194,304 pixels; otherwise
// the caller's vector is left untouched.
void KeepImageMemory(std::vector<std::uint32_t>&& pixels) {
  if (pixels.capacity() <= kKeptImagePixels && pixels.capacity() > kept_image.capacity())
    kept_image = std::move(pixels);
}

double TwipsPerRealUnit(std::int32_t unit) {
  switch (unit) {
  case kUnitTwips:
    return 1.0;
  case kUnitInches:
    return 1440.0;
  case kUnitMillimeters:
    return 1440.0 / 25.4;
  case kUnitCentimeters:
    return 1440.0 / 2.54;
  default:
    throw Error("unknown unit code " + std::to_string(unit));
  }
}

} // namespace quorvel::platform
