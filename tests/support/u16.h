// Helpers for UTF-16 text in tests.
#pragma once

#include "core/text.h"

#include <string>

namespace quorvel::testing {
inline std::string U8(const std::u16string& text) {
  return platform::ToUtf8(text);
}
inline std::u16string U16(const std::string& text) {
  return platform::FromUtf8(text);
}
} // namespace quorvel::testing
