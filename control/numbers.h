// Numbers as the property writes by name and the property store both take them.
#pragma once

#include "core/state.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace quorvel {

// The whole text as a number ("0.035", "-3", "1e3"), whatever the C locale's decimal point.
inline std::optional<double> ParseNumber(std::string_view text) {
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return number;
}

// Rounded half to even; none when that does not fit 32 bits, NaN included.
inline std::optional<std::int32_t> RoundToFitInt32(double number) {
  const double rounded = RoundHalfEven(number);
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  return static_cast<std::int32_t>(rounded);
}

// A finite number a float cannot hold.
inline bool BeyondSingle(double number) {
  return std::isfinite(number) && std::abs(number) > std::numeric_limits<float>::max();
}

} // namespace quorvel
