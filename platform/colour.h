// Host colour values and picture pixels.
#pragma once

#include "core/export.h"
#include "core/state.h"

#include <cstdint>

namespace quorvel::platform {

// The host keeps colours with red in the low byte (255 is red, 16777215 white); a set high bit
// names a system colour by its index in the low byte. Picture pixels are 0x00RRGGBB.
QUORVEL_EXPORT std::uint32_t HostColourToRgb(Colour colour);
QUORVEL_EXPORT Colour RgbToHostColour(std::uint32_t rgb);

} // namespace quorvel::platform
