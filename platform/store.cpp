/*
 * Decides whether two stored values are equal, comparing numbers across their types and everything
 * else only within one type.
 */
#include "platform/store.h"

#include <optional>
#include <type_traits>

namespace quorvel::platform {

namespace {

std::optional<double> NumberOf(const StoredValue& value) {
  return std::visit(
      [](const auto& v) -> std::optional<double> {
        using T = std::decay_t<decltype(v)>;
        // A bool is no number here, so true does not equal 1.
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) return static_cast<double>(v);
        return std::nullopt;
      },
      value);
}

} // namespace

bool SameStoredValue(const StoredValue& a, const StoredValue& b) {
  if (const auto x = NumberOf(a), y = NumberOf(b); x && y) return *x == *y;
  if (a.index() != b.index()) return false;
  if (const auto* font = std::get_if<FontRef>(&a)) {
    const auto& other = std::get<FontRef>(b);
    // Two null references are equal; null and a font are not.
    return *font && other ? **font == *other : *font == other;
  }
  return a == b;
}

} // namespace quorvel::platform
