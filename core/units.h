// The lengths every floor converts between.
#pragma once

namespace quorvel {

inline constexpr double kTwipsPerInch = 1440;
inline constexpr double kPointsPerInch = 72;
inline constexpr double kMillimetresPerInch = 25.4;

} // namespace quorvel
