// The host's property store: typed values under text keys.
#pragma once

#include <cstdint>
#include <memory>
#include <quorvel/core/export.h>
#include <quorvel/platform/font.h>
#include <string>
#include <string_view>
#include <variant>

namespace quorvel::platform {

class Surface;

// monostate is an empty object reference (no font, no printer object).
using StoredValue = std::variant<std::monostate, bool, std::int16_t, std::int32_t, float, double,
                                 std::u16string, FontRef, std::shared_ptr<Surface>>;

// Whether a value equals a default, as stores compare them to leave defaults out: numbers by value
// whatever their width (a 32-bit zero is a 16-bit default of zero), NaN equal to nothing (so that
// it is kept), fonts by what they are.
QUORVEL_EXPORT bool SameStoredValue(const StoredValue& a, const StoredValue& b);

class QUORVEL_EXPORT PropertyStore {
public:
  virtual ~PropertyStore() = default;
  // The stored value, or the default when the key is absent.
  virtual StoredValue ReadProperty(std::u16string_view key, const StoredValue& default_value) = 0;
  // A store may leave out a value equal to its default.
  virtual void WriteProperty(std::u16string_view key, const StoredValue& value,
                             const StoredValue& default_value) = 0;
  // Names the store in error messages (a file path, say).
  virtual std::string Describe() const = 0;
};

} // namespace quorvel::platform
