/*
 * Turns the text of a length option into a Length, and refuses malformed, non-finite, negative or
 * over-limit values with a CLI::ValidationError that quotes the text. ParseLength and
 * ParseLengthPair split each part into number and unit with SplitUnit, then pass it through
 * Checked, which compares in millimetres. Number and unit stay apart in the result, so a bare
 * number still needs the option's own millimetres per unit to be read.
 */
#include "apps/quorvel/units.h"

#include <CLI/Error.hpp>
#include <cmath>
#include <cstdlib>

namespace quorvel::apps {

namespace {

struct Unit {
  const char* suffix;
  double millimetres;
};
// A point is 1/72 inch, so 18pt is 18 * 25.4 / 72 = 6.35 mm. No suffix ends in another, so the
// order of the entries does not matter to SplitUnit.
constexpr Unit kUnits[] = {{"mm", 1}, {"cm", 10}, {"in", 25.4}, {"pt", 25.4 / 72}};

std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.pop_back();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.erase(0, 1);
  return text;
}

// The whole text must be a number; the number need not be whole. 1.5 passes and "1.5x" does not,
// because strtod has to stop at the very end. It also takes "inf" and "nan", so callers test for a
// finite value.
std::optional<double> WholeNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// The number and its unit; the unit may be left off when a later part carries it.
bool SplitUnit(const std::string& raw, double& value, double& millimetres_per_unit) {
  std::string text = Trimmed(raw);
  millimetres_per_unit = 0;
  for (const Unit& unit : kUnits) {
    const std::string suffix = unit.suffix;
    // The text must be longer than the suffix, so a lone "mm" keeps its letters and then fails as
    // a number.
    if (text.size() > suffix.size() &&
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
      text = Trimmed(text.substr(0, text.size() - suffix.size()));
      millimetres_per_unit = unit.millimetres;
      break;
    }
  }
  const std::optional<double> number = WholeNumber(text);
  if (!number) return false;
  value = *number;
  return true;
}

Length Checked(const std::string& option, const std::string& text, double value, double per_unit,
               double bare_mm, double limit_mm, bool allow_zero) {
  Length length{value, per_unit, text};
  // This comes first because a NaN would pass all the comparisons below.
  if (!std::isfinite(value))
    throw CLI::ValidationError(option, "wants a finite length, not \"" + Shortened(text) + "\"");
  if (value < 0 || (value == 0 && !allow_zero))
    throw CLI::ValidationError(
        option, std::string(allow_zero ? "wants a length of zero or more" : "wants a length above zero") +
                    ", not \"" + Shortened(text) + "\"");
  const double mm = length.MillimetresOr(bare_mm);
  if (mm > limit_mm)
    throw CLI::ValidationError(option, "\"" + Shortened(text) + "\" is more than the limit of " +
                                           Number(limit_mm) + " mm");
  return length;
}

} // namespace

double Length::MillimetresOr(double bare_millimetres_per_unit) const {
  return value * (HasUnit() ? millimetres_per_unit : bare_millimetres_per_unit);
}

Length ParseLength(const std::string& option, const std::string& text, double bare_mm, double limit_mm,
                   bool allow_zero) {
  double value = 0, per_unit = 0;
  if (!SplitUnit(text, value, per_unit))
    throw CLI::ValidationError(option, "wants a length such as 12, 3mm, 1.5cm, 0.5in or 18pt, not \"" +
                                           Shortened(text) + "\"");
  return Checked(option, text, value, per_unit, bare_mm, limit_mm, allow_zero);
}

void ParseLengthPair(const std::string& option, const std::string& text, const char* separators,
                     double bare_mm, double limit_mm, Length& first, Length& second, bool allow_zero) {
  const std::size_t split = text.find_first_of(separators);
  double a = 0, b = 0, unit_a = 0, unit_b = 0;
  if (split == std::string::npos || !SplitUnit(text.substr(0, split), a, unit_a) ||
      !SplitUnit(text.substr(split + 1), b, unit_b))
    throw CLI::ValidationError(option, "wants two lengths such as 100" + std::string(1, separators[0]) +
                                           "150mm, not \"" + Shortened(text) + "\"");
  // The unit carries backwards only: 100x150mm makes both millimetres, while in 10cmx5 the 5 stays
  // bare and is taken at bare_mm.
  if (unit_a == 0) unit_a = unit_b;
  first = Checked(option, text, a, unit_a, bare_mm, limit_mm, allow_zero);
  second = Checked(option, text, b, unit_b, bare_mm, limit_mm, allow_zero);
}

double ParseBoundedNumber(const std::string& option, const std::string& text, double low, double high) {
  const std::optional<double> value = WholeNumber(Trimmed(text));
  if (!value || !std::isfinite(*value) || *value < low || *value > high)
    throw CLI::ValidationError(option, "wants a number from " + Number(low) + " to " + Number(high) +
                                           ", not \"" + Shortened(text) + "\"");
  return *value;
}

std::string Shortened(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // Cut on UTF-8 character boundaries.
  std::size_t head = limit * 2 / 3, tail = text.size() - limit / 4;
  // With 100 bytes and a limit of 60, head starts at 40 and tail at 85. A cut inside a character
  // moves head back to its first byte and tail on to the next character, so the straddling
  // character is dropped whole.
  while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0) == 0x80)
    --head;
  while (tail < text.size() && (static_cast<unsigned char>(text[tail]) & 0xC0) == 0x80)
    ++tail;
  return text.substr(0, head) + "…" + text.substr(tail) + " (" + std::to_string(text.size()) + " bytes)";
}

} // namespace quorvel::apps
