// The one registry of the 36 styles: the build's dispatch, the command's style names and the
// style listing all read it.
#pragma once

#include "core/export.h"
#include "symbologies/encoder.h"
#include "symbologies/retail_geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorvel {

// What the layouts, the control and the command ask about a style.
struct StyleTraits {
  const RetailGeometry* retail = nullptr; // null: not drawn as a retail UPC/EAN symbol
  bool postal = false;                    // bars a module wide with gaps of one and a half
  bool four_states = false;               // postal bars of four states, not of two heights
  bool check_digit = false; // a number whose last digit checks the others (the command's --number)
  bool bearer = false;      // framed by bearer bars
  int least_bar_rows = 18;  // the bars' least height in pixels
  std::u16string_view demo_input;
  std::u16string_view demo_input_checked = {}; // with UseCheckCode; empty: demo_input
  std::u16string_view label = {};              // before the number above the bars: "ISBN"
};

struct StyleInfo {
  std::int32_t number;
  std::string_view constant_name; // "qv_Code39"
  std::string_view display_name;  // "Code 39"
  std::string_view aliases;       // other names people use, comma-separated: "GS1-128, EAN-128"
  std::string_view family;        // the unit that encodes it
  Encoder encoder;                // null while the family is not built
  StyleTraits traits;
};

// All 36 rows, in the order of their numbers.
QUORVEL_EXPORT std::span<const StyleInfo> Styles();
// Null for a number outside 0 to 35.
QUORVEL_EXPORT const StyleInfo* FindStyle(std::int32_t number);
// By number, or by any of its names as people write them, case and separators ignored: the
// constant name with or without "qv_" ("qv_EAN_13", "EAN13"), the display name ("EAN-13",
// "Code 128") or an alias ("GS1-128").
QUORVEL_EXPORT const StyleInfo* FindStyleByName(std::string_view name);
// The styles whose names lie closest to an unknown one, closest first; none when nothing is near.
QUORVEL_EXPORT std::vector<const StyleInfo*> ClosestStyles(std::string_view name, std::size_t count = 3);

// The traits of a style; the defaults for a number outside 0 to 35.
inline const StyleTraits& TraitsOf(std::int32_t style) {
  static constexpr StyleTraits kNone{};
  const StyleInfo* info = FindStyle(style);
  return info ? info->traits : kNone;
}
inline bool IsUpcEanStyle(std::int32_t style) {
  return TraitsOf(style).retail != nullptr;
}
inline bool IsPostalStyle(std::int32_t style) {
  return TraitsOf(style).postal;
}

} // namespace quorvel
