// The one registry of the 36 styles: the build's dispatch, the command's style names and the
// style listing all read it.
#pragma once

#include "core/export.h"
#include "symbologies/encoder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quorvel {

struct StyleInfo {
  std::int32_t number;
  std::string_view constant_name; // "qv_Code39"
  std::string_view display_name;  // "Code 39"
  std::string_view family;        // the unit that encodes it
  Encoder encoder;                // null while the family is not built
};

// All 36 rows, in the order of their numbers.
QUORVEL_EXPORT std::span<const StyleInfo> Styles();
// Null for a number outside 0 to 35.
QUORVEL_EXPORT const StyleInfo* FindStyle(std::int32_t number);
// By constant name, case-insensitive, with or without "qv_" ("EAN_13", "qv_ean_13"), or by number.
QUORVEL_EXPORT const StyleInfo* FindStyleByName(std::string_view name);
// Also by display name and by the names in everyday use ("EAN13", "UPC-A", "ITF14", "GS1-128",
// "Code 128"), case and separators (space, "_", "-", "/", ".") ignored.
QUORVEL_EXPORT const StyleInfo* FindStyleByAnyName(std::string_view name);

} // namespace quorvel
