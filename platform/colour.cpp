#include "platform/colour.h"

namespace quorvel::platform {

namespace {

// The few system colours a host hands a control, in the usual desktop scheme.
std::uint32_t SystemColourRgb(std::uint32_t index) {
  switch (index) {
  case 5:  // window
  case 14: // highlight text
    return 0xFFFFFF;
  case 15: // button face
    return 0xF0F0F0;
  case 13: // highlight
    return 0x0078D7;
  case 16: // button shadow
  case 17: // grey text
    return 0xA0A0A0;
  default: // window text, button text and the rest
    return 0x000000;
  }
}

} // namespace

std::uint32_t HostColourToRgb(Colour colour) {
  const auto value = static_cast<std::uint32_t>(colour);
  if (value & 0x80000000u) return SystemColourRgb(value & 0xFFu);
  const std::uint32_t red = value & 0xFFu;
  const std::uint32_t green = (value >> 8) & 0xFFu;
  const std::uint32_t blue = (value >> 16) & 0xFFu;
  return (red << 16) | (green << 8) | blue;
}

Colour RgbToHostColour(std::uint32_t rgb) {
  const std::uint32_t red = (rgb >> 16) & 0xFFu;
  const std::uint32_t green = (rgb >> 8) & 0xFFu;
  const std::uint32_t blue = rgb & 0xFFu;
  return static_cast<Colour>(red | (green << 8) | (blue << 16));
}

} // namespace quorvel::platform
