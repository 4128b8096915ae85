// Where the retail UPC/EAN symbols put their guard bars, digits and add-on, in modules from the
// symbol's first module. The screen layout and the printer layout both scale these.
#pragma once

#include <array>

namespace quorvel {

// Modules first to last, 1-based, both included.
struct ModuleRange {
  int first, last;
};

struct RetailGeometry {
  bool leading_digit;                   // the number system digit stands left of the bars
  std::array<ModuleRange, 4> long_bars; // these modules reach down between the digits
  int main_modules;                     // the main symbol without the add-on
  int digits_per_group;
  int first_group;         // the module the first group of digits starts at
  int second_group;        // 0: no second group
  int group_span;          // modules from a group's first digit's start to its last one's end
  int trailing_digit;      // position in DisplayText of the digit right of the bars; 0: none
  int add_on_from;         // position in BarCodeOutput where the add-on's digits begin
  int add_on_at;           // the module the add-on's symbol starts at
  int add_on_at_one_pixel; // the same at qv_OnePixel, where the encoder leaves UPC a wider gap
  int fit_digits;          // the digit font is fitted so that this many digits ...
  int fit_modules;         // ... span this many modules
};

// The add-on's width in modules for its two or five digits.
inline constexpr int kAddOn2Modules = 20;
inline constexpr int kAddOn5Modules = 47;
// The book number line is centred over an EAN-13's main symbol.
inline constexpr int kBookLineModules = 95;

// Not inline: a sanitized build cannot take the address of an inline variable as non-null at
// compile time, which the registry's checks of its rows need. No one compares their addresses.
// clang-format off
constexpr RetailGeometry kEan13Geometry{
    true, {{{1, 3}, {47, 47}, {49, 49}, {93, 95}}}, 95, 6, 4, 50, 40, 0, 14, 105, 105, 6, 39};
constexpr RetailGeometry kEan8Geometry{
    false, {{{1, 3}, {33, 33}, {35, 35}, {65, 67}}}, 67, 4, 4, 36, 26, 0, 9, 77, 77, 4, 25};
// The outer digits' bars reach down as well.
constexpr RetailGeometry kUpcAGeometry{
    true, {{{1, 10}, {47, 47}, {49, 49}, {86, 95}}}, 95, 5, 11, 50, 33, 12, 13, 105, 109, 5, 34};
constexpr RetailGeometry kUpcEGeometry{
    true, {{{1, 3}, {47, 51}}}, 51, 6, 4, 0, 42, 8, 9, 61, 65, 6, 45};
// clang-format on

constexpr bool LongBarsInside(const RetailGeometry& g) {
  for (const ModuleRange& range : g.long_bars)
    if (range.first > range.last || range.last > g.main_modules) return false;
  return g.group_span > 0 && g.second_group + g.group_span < g.main_modules;
}
static_assert(LongBarsInside(kEan13Geometry) && LongBarsInside(kEan8Geometry) &&
                  LongBarsInside(kUpcAGeometry) && LongBarsInside(kUpcEGeometry),
              "guard bars and digit groups must lie inside the main symbol");

inline bool IsLongBar(const RetailGeometry& geometry, int module) {
  for (const ModuleRange& range : geometry.long_bars)
    if (module >= range.first && module <= range.last) return true;
  return false;
}

} // namespace quorvel
