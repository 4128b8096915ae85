// Lengths as people write them on the command line: a number with a unit (mm, cm, in, pt), or a
// bare number in the option's own unit.
#pragma once

#include <optional>
#include <string>

namespace quorvel::apps {

struct Length {
  double value = 0;
  double millimetres_per_unit = 0; // 0: a bare number, in the option's own unit
  std::string text;                // as given, for messages

  bool HasUnit() const { return millimetres_per_unit > 0; }
  double Millimetres() const { return value * millimetres_per_unit; }
  // A bare number is taken as this many millimetres per unit.
  double MillimetresOr(double bare_millimetres_per_unit) const;
};

// A finite length above zero and at most limit_mm (bare numbers at bare_mm millimetres each);
// anything else is a CLI::ValidationError of the option that names what was wrong.
Length ParseLength(const std::string& option, const std::string& text, double bare_mm, double limit_mm,
                   bool allow_zero = false);
// Two lengths either side of one of the separators ("100x150mm" carries its unit to both).
void ParseLengthPair(const std::string& option, const std::string& text, const char* separators,
                     double bare_mm, double limit_mm, Length& first, Length& second, bool allow_zero = false);
// A finite number in [low, high]; anything else is a CLI::ValidationError naming the range.
double ParseBoundedNumber(const std::string& option, const std::string& text, double low, double high);

// Text for a message: long inputs cut to their start and end, with their length.
std::string Shortened(const std::string& text, std::size_t limit = 60);

} // namespace quorvel::apps
