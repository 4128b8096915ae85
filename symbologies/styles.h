// The one registry of the 36 styles: the build's dispatch, the command's style names and the
// style listing all read it.
#pragma once

#include "core/export.h"
#include "symbologies/encoder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorvel {

struct StyleInfo {
  std::int32_t number;
  std::string_view constant_name; // "qv_Code39"
  std::string_view display_name;  // "Code 39"
  std::string_view aliases;       // other names people use, comma-separated: "GS1-128, EAN-128"
  std::string_view family;        // the unit that encodes it
  Encoder encoder;                // null while the family is not built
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

} // namespace quorvel
