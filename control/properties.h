// The properties by name, beside the typed accessors: what a host's property browser, the
// command line and a designer read and write.
#pragma once

#include <memory>
#include <optional>
#include <quorvel/core/export.h>
#include <quorvel/platform/font.h>
#include <quorvel/platform/image.h>
#include <quorvel/platform/surface.h>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace quorvel {

class BarCode;

// monostate: no object (no font, no picture, no printer object).
using PropertyValue =
    std::variant<std::monostate, bool, std::int32_t, double, std::u16string, platform::FontRef,
                 std::shared_ptr<platform::Surface>, std::shared_ptr<const platform::Image>>;

enum class PropertyType {
  kBoolean,
  kEnumeration,
  kInteger,
  kColour,
  kSingle,
  kText,
  kFont,
  kObject,
  kPicture
};

struct PropertyInfo {
  std::string_view name;
  PropertyType type;
  std::string_view enumeration; // for kEnumeration: "bcBarCodeStyle", …
  bool readable;
  bool writable; // the derived outputs are writable: the write is accepted and ignored
  bool persisted;
  std::string_view description; // for a property browser; empty where none is published
  PropertyValue (*read)(BarCode&);
  void (*write)(BarCode&, const PropertyValue&);
};

// The 37 properties in alphabetical order.
QUORVEL_EXPORT std::span<const PropertyInfo> Properties();
// Case-insensitive, as the host matches names.
QUORVEL_EXPORT const PropertyInfo* FindProperty(std::string_view name);
// As FindProperty, but an unknown name is an Error that lists the known ones.
QUORVEL_EXPORT const PropertyInfo& RequireProperty(std::string_view name);

// Errors (unknown name, not readable or writable, a value of the wrong kind) are quorvel::Error.
QUORVEL_EXPORT PropertyValue ReadPropertyByName(BarCode& control, std::string_view name);
QUORVEL_EXPORT void WritePropertyByName(BarCode& control, std::string_view name, const PropertyValue& value);

struct EnumConstant {
  std::string_view name; // "qv_Justify"
  std::int32_t value;
};
// The constants of an enumeration ("bcAlignment"), in the order of their values.
QUORVEL_EXPORT std::span<const EnumConstant> EnumConstants(std::string_view enumeration);

// Text as a person types it: enumeration constants (with or without "qv_", any case) or numbers,
// booleans true/false/-1/0, colours #RRGGBB or a number, fonts "Name,size[,bold][,italic]".
QUORVEL_EXPORT PropertyValue ParsePropertyValue(const PropertyInfo& property, std::string_view text);

} // namespace quorvel
