// A module on a raster page: a whole number of the printer's dots, or bars and spaces come out a
// dot wider or narrower at random places along the symbol and readers fail.
#pragma once

#include "core/state.h"
#include "core/units.h"

#include <algorithm>
#include <cmath>

namespace quorvel::platform {

struct WholeDots {
  double asked; // the module asked for, in dots, to a millionth of a dot
  double whole; // the nearest whole number of dots, at least one
  bool changed; // asked is not whole already
};

// A module this close to whole dots is whole: the control keeps its lengths in single precision.
inline WholeDots RoundToWholeDots(double exact_dots) {
  constexpr double kMicroDots = 1e6;
  constexpr double kWholeDotTolerance = 1e-4;
  // To a millionth first, so that a module of exactly one and a half dots rounds to two.
  const double asked = RoundHalfEven(exact_dots * kMicroDots) / kMicroDots;
  const double whole = std::max(1.0, RoundHalfEven(asked));
  return {asked, whole, std::abs(asked - whole) >= kWholeDotTolerance};
}

// A module of module_mm at dpi dots per inch, in whole dots; and whole dots back in millimetres.
inline WholeDots WholeDotsOfMillimetres(double module_mm, double dpi) {
  return RoundToWholeDots(module_mm / kMillimetresPerInch * dpi);
}
inline double MillimetresOfDots(double dots, double dpi) {
  return dots * kMillimetresPerInch / dpi;
}

} // namespace quorvel::platform
