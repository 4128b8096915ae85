// Bars, postal bars and the mapping of the layout frame onto the surface for each orientation.
#pragma once

#include "core/state.h"
#include "platform/host.h"

#include <cstdint>

namespace quorvel {

constexpr std::int32_t kNoSecondPoint = -999;

// Replaces Modules by its run string: one character per run of equal modules, whose code is the
// run's length. The first run counts as a bar whatever its modules are.
void ModulesToRuns(ControlState& state);

// Maps a box (or, with x2 = kNoSecondPoint, one point) from the layout frame onto the surface:
// turned about the surface's inner extent in its current units, one unit subtracted so that
// the far edge stays on the surface.
void RotateLine(const ControlState& state, platform::ControlHost& host, std::int32_t& x1, std::int32_t& y1,
                std::int32_t& x2, std::int32_t& y2);

// The module string as boxes in BarsColor from x = BorderLeft, between the y values top and
// bottom; for qv_ITF also the two bearer bars over the whole length.
void DrawBars(ControlState& state, platform::ControlHost& host, int pixels_per_module, std::int32_t top,
              std::int32_t bottom);
// One box per postal code, at heights fixed in pixels below BorderTop.
void DrawPostalBars(ControlState& state, platform::ControlHost& host, int pixels_per_module);

} // namespace quorvel
