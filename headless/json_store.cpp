/*
 * Holds property values as typed JSON entries, each an object such as {"type": "int32", "value":
 * 5}, and moves them to and from files. Load reads a bounded regular file and hands its text to
 * Parse, which checks nesting, keys and version but not the single entries. Those are checked when
 * ReadProperty asks for one, against the kind of the default it is given. WriteProperty drops the
 * entry of a value equal to its default, so both calls need the same default for a key. Save
 * writes the text of ToJson.
 */
#include "headless/json_store.h"

#include "core/text.h"
#include "headless/whole_file.h"
#include "platform/error.h"
#include "platform/surface.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvel::platform {

namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kFormatKey = "quorvel-properties";
constexpr int kFormatVersion = 1;
// A store of every property is a few kilobytes; the limits leave room and stop a file that
// would cost memory or stack out of proportion.
constexpr std::size_t kLargestStoreBytes = 1 << 20;
// The root object counts as the first level: the parser reports it at depth 0, and a container
// that starts at depth 16 is refused.
constexpr int kDeepestNesting = 16;

// JSON has no NaN or infinity; they are kept as these texts, so that they read back as they were.
constexpr const char* kNotANumber = "NaN";
constexpr const char* kInfinity = "Infinity";
constexpr const char* kMinusInfinity = "-Infinity";

// The library would write NaN and infinity as null, which could not be read back as a number. The
// sign of an infinity is kept by the choice of text.
Json RealToJson(double value) {
  if (std::isnan(value)) return kNotANumber;
  if (std::isinf(value)) return value > 0 ? kInfinity : kMinusInfinity;
  return value;
}

// A number, or one of the texts for NaN and infinity; nullopt for anything else.
std::optional<double> RealFromJson(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text == kNotANumber) return std::numeric_limits<double>::quiet_NaN();
    if (text == kInfinity) return std::numeric_limits<double>::infinity();
    if (text == kMinusInfinity) return -std::numeric_limits<double>::infinity();
  }
  return std::nullopt;
}

// Integers keep their range: an integral number outside it is no value of the type.
template <typename Integer> std::optional<Integer> IntegerFromJson(const Json& value) {
  using Limits = std::numeric_limits<Integer>;
  // Unsigned goes first, because is_number_integer is true for unsigned numbers too and get would
  // change one above the int64 range. The parser makes non-negative integers unsigned: 40000 read
  // as an int16 comes here, exceeds 32767 and ends as nullopt.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(Limits::max())) return static_cast<Integer>(number);
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number >= Limits::min() && number <= Limits::max()) return static_cast<Integer>(number);
  } else if (value.is_number_float()) {
    // A real with no fraction passes, so 5.0 gives 5 and 5.5 gives nullopt. The range is tested
    // before the cast, which is undefined for a number that does not fit.
    const double number = value.get<double>();
    if (number == std::floor(number) && number >= Limits::min() && number <= Limits::max())
      return static_cast<Integer>(number);
  }
  return std::nullopt;
}

// Infinity and NaN pass through, as a float has them too. A finite number beyond the float range,
// such as 1e39, is refused, because no float can stand for it.
std::optional<float> FloatFromJson(const Json& value) {
  const auto number = RealFromJson(value);
  if (!number || (std::isfinite(*number) && std::abs(*number) > std::numeric_limits<float>::max()))
    return std::nullopt;
  return static_cast<float>(*number);
}

Json FontToJson(const Font& font) {
  return Json{{"name", ToUtf8(font.Name())},   {"size", RealToJson(font.Size())},
              {"weight", font.Weight()},       {"italic", font.Italic()},
              {"underline", font.Underline()}, {"strikethrough", font.Strikethrough()}};
}

// Messages quote what they found, but not a whole megabyte of it.
std::string Shortened(const std::string& text, std::size_t longest = 60) {
  if (text.size() <= longest) return text;
  std::size_t cut = longest;
  // text[cut] is the first byte left out. If it continues a character, the cut moves back to where
  // that character starts: with a three-byte character at bytes 59 to 61, byte 60 is a
  // continuation, so the cut becomes 59 and the whole character goes.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut; // not inside a character
  return text.substr(0, cut) + "…";
}

// What a key holds, as its default tells: the store keeps each value in the type it was saved in,
// so another kind (an integer where text is kept, a real for an integer) was not written by us.
enum class Kind { kBoolean, kInteger, kReal, kText, kObject };

// Whatever is no boolean, number or text counts as an object, an empty value (monostate) included,
// so a none entry fits a font default and the other way round.
Kind KindOf(const StoredValue& value) {
  if (std::holds_alternative<bool>(value)) return Kind::kBoolean;
  if (std::holds_alternative<std::int16_t>(value) || std::holds_alternative<std::int32_t>(value))
    return Kind::kInteger;
  if (std::holds_alternative<float>(value) || std::holds_alternative<double>(value)) return Kind::kReal;
  if (std::holds_alternative<std::u16string>(value)) return Kind::kText;
  return Kind::kObject;
}

// A type name added to WriteProperty needs a case here and a branch in ReadProperty, which reports
// the names that give nullopt.
std::optional<Kind> KindOfType(const std::string& type) {
  if (type == "bool") return Kind::kBoolean;
  if (type == "int16" || type == "int32") return Kind::kInteger;
  if (type == "float" || type == "double") return Kind::kReal;
  if (type == "text") return Kind::kText;
  if (type == "none" || type == "font") return Kind::kObject;
  return std::nullopt;
}

const char* KindName(Kind kind) {
  switch (kind) {
  case Kind::kBoolean:
    return "a boolean";
  case Kind::kInteger:
    return "an integer";
  case Kind::kReal:
    return "a number";
  case Kind::kText:
    return "text";
  case Kind::kObject:
    return "an object";
  }
  return "";
}

} // namespace

// properties starts as an empty object rather than null, because Parse refuses a saved store whose
// properties are no object.
struct JsonPropertyStore::Data {
  Json properties = Json::object();
};

JsonPropertyStore::JsonPropertyStore(std::string name)
    : name_(std::move(name)), data_(std::make_unique<Data>()) {}
// The destructor and the moves are defaulted here, where Data is complete, as unique_ptr needs to
// delete it. A store that was moved from has no data_: it may be destroyed or assigned to, but not
// read, written or saved.
JsonPropertyStore::~JsonPropertyStore() = default;
JsonPropertyStore::JsonPropertyStore(JsonPropertyStore&&) noexcept = default;
JsonPropertyStore& JsonPropertyStore::operator=(JsonPropertyStore&&) noexcept = default;

JsonPropertyStore JsonPropertyStore::Load(const std::filesystem::path& path) {
  const std::string file = path.string();
  // Opened without blocking, so that a FIFO or a device is refused rather than waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw Error(file + ": cannot open the property store (" + std::strerror(errno) + ")");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Asks about the open descriptor, not the path, so the checks and the reading concern the same
  // file even if the path is replaced meanwhile.
  if (::fstat(fd, &info) != 0) throw Error(file + ": cannot read the property store");
  if (!S_ISREG(info.st_mode)) throw Error(file + ": not a property store (not a regular file)");
  if (static_cast<std::uintmax_t>(info.st_size) > kLargestStoreBytes)
    throw Error(file + ": not a property store (larger than " + std::to_string(kLargestStoreBytes) +
                " bytes)");
  // One byte more than the limit tells a file at the limit from one that grew meanwhile.
  std::string content(kLargestStoreBytes + 1, '\0');
  std::size_t used = 0;
  // read may return less than asked, so it is repeated until it gives 0 at the end of the file or
  // the buffer is full. A full buffer is one byte over the limit, which Parse refuses.
  while (used < content.size()) {
    const ssize_t got = ::read(fd, content.data() + used, content.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Error(file + ": cannot read the property store (" + std::strerror(errno) + ")");
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  content.resize(used);
  return Parse(content, file);
}

JsonPropertyStore JsonPropertyStore::Parse(std::string_view content, const std::string& file) {
  if (content.size() > kLargestStoreBytes)
    throw Error(file + ": not a property store (larger than " + std::to_string(kLargestStoreBytes) +
                " bytes)");

  // The parser builds without recursion, but copying and comparing a value recurse: nesting
  // beyond what a store ever holds is refused while parsing.
  std::string key; // the property being parsed, for messages
  const auto where = [&] { return key.empty() ? std::string() : " in the value of \"" + key + "\""; };
  struct TooDeep {};
  struct Duplicate {
    std::string key;
  };
  // A key given twice would leave one of its values unread without a word: the keys of each
  // object, open ones on a stack.
  std::vector<std::set<std::string>> keys;
  // Keys of the root object come at depth 1 and the names of the properties at depth 2. So key is
  // cleared at a top-level key, set at each property and left alone deeper down, where it still
  // names the property being parsed.
  const Json::parser_callback_t watch = [&](int depth, nlohmann::detail::parse_event_t event, Json& parsed) {
    using Event = nlohmann::detail::parse_event_t;
    if (event == Event::key && depth <= 2) key = depth == 2 ? Shortened(parsed.get<std::string>()) : "";
    if ((event == Event::object_start || event == Event::array_start) && depth >= kDeepestNesting)
      throw TooDeep{};
    if (event == Event::object_start) keys.emplace_back();
    if (event == Event::object_end && !keys.empty()) keys.pop_back();
    // insert reports false for a key the innermost open object already has. The same key in
    // another object is no duplicate, as each object has its own set.
    if (event == Event::key && !keys.empty() && !keys.back().insert(parsed.get<std::string>()).second)
      throw Duplicate{Shortened(parsed.get<std::string>())};
    return true;
  };
  Json document;
  try {
    document = Json::parse(content, watch);
  } catch (const TooDeep&) {
    throw Error(file + ": not a property store (nested deeper than " + std::to_string(kDeepestNesting) +
                " levels" + where() + ")");
  } catch (const Duplicate& duplicate) {
    throw Error(file + ": not a property store (the key \"" + duplicate.key + "\" is given twice" +
                (key.empty() || key == duplicate.key ? std::string() : where()) + ")");
  } catch (const Json::exception& e) {
    throw Error(file + ": not a property store (invalid JSON" + where() + ": " + Shortened(e.what(), 200) +
                ")");
  }
  if (!document.is_object() || !document.contains(kFormatKey) || !document.contains("properties") ||
      !document["properties"].is_object())
    throw Error(file + ": not a property store (no \"" + kFormatKey + "\" object)");
  // The type is tested before get, so a version given as text, or as 1.0, is refused as unknown.
  if (const Json& version = document[kFormatKey];
      !version.is_number_integer() || version.get<std::int64_t>() != kFormatVersion)
    throw Error(file + ": a property store of the unknown version " + Shortened(version.dump()) +
                " (this program reads version " + std::to_string(kFormatVersion) + ")");
  JsonPropertyStore store(file);
  // The entries are not looked at yet: a bad one fails when ReadProperty asks for its key, and the
  // others stay readable.
  store.data_->properties = std::move(document["properties"]);
  return store;
}

void JsonPropertyStore::Save(const std::filesystem::path& path) const {
  const std::string text = ToJson() + '\n';
  // What Load would refuse is not written, and the old file stays.
  if (text.size() > kLargestStoreBytes)
    throw Error(path.string() + ": the property store would be " + std::to_string(text.size()) +
                " bytes, more than the " + std::to_string(kLargestStoreBytes) +
                " bytes a store may hold; nothing was written");
  WriteWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string JsonPropertyStore::ToJson() const {
  Json document;
  document[kFormatKey] = kFormatVersion;
  document["properties"] = data_->properties;
  return document.dump(2);
}

bool JsonPropertyStore::Contains(std::u16string_view key) const {
  return data_->properties.contains(ToUtf8(key));
}

StoredValue JsonPropertyStore::ReadProperty(std::u16string_view key, const StoredValue& default_value) {
  const std::string name = ToUtf8(key);
  const auto found = data_->properties.find(name);
  if (found == data_->properties.end()) return default_value;
  const Json& entry = *found;
  const auto fail = [&](const std::string& why) -> Error {
    return Error(name_ + ": the value of \"" + name + "\" " + why);
  };
  if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) throw fail("has no type");
  const std::string type = entry["type"];
  if (const auto kind = KindOfType(type); kind) {
    // Only the kind must agree, and an integer may also stand where a real is kept. The value
    // comes back in the type it was saved in, not the default's: an int16 entry read with a double
    // default gives an int16.
    const Kind wanted = KindOf(default_value);
    if (*kind != wanted && !(*kind == Kind::kInteger && wanted == Kind::kReal))
      throw fail("is " + std::string(KindName(*kind)) + " (\"" + type + "\"), where the store keeps " +
                 KindName(wanted));
  }
  if (type == "none") return std::monostate{};
  if (!entry.contains("value")) throw fail("has no value");
  const Json& value = entry["value"];
  const auto require = [&](const auto& converted, const char* what) {
    if (!converted) throw fail("is not " + std::string(what) + " (" + Shortened(value.dump()) + ")");
    return *converted;
  };
  // get runs only after the type test: on a mismatch it would throw the library's exception
  // instead of an Error naming the key.
  if (type == "bool")
    return require(value.is_boolean() ? std::optional(value.get<bool>()) : std::nullopt, "a boolean");
  if (type == "int16") return require(IntegerFromJson<std::int16_t>(value), "a 16-bit integer");
  if (type == "int32") return require(IntegerFromJson<std::int32_t>(value), "a 32-bit integer");
  if (type == "float") return require(FloatFromJson(value), "a 32-bit float");
  if (type == "double") return require(RealFromJson(value), "a number");
  if (type == "text")
    return FromUtf8(
        require(value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt, "text"));
  if (type == "font") {
    if (!value.is_object() || !value.contains("name") || !value["name"].is_string() ||
        !value.contains("size"))
      throw fail("is not a font (it needs a name and a size)");
    const float size = require(FloatFromJson(value["size"]), "a font of a 32-bit float size");
    auto font = std::make_shared<Font>(FromUtf8(value["name"].get<std::string>()), size);
    const auto flag = [&](const char* field) {
      if (!value.contains(field)) return false;
      return require(value[field].is_boolean() ? std::optional(value[field].get<bool>()) : std::nullopt,
                     "a font with boolean flags");
    };
    // A missing weight leaves the one the Font was constructed with, while a missing flag is set
    // to false.
    if (value.contains("weight"))
      font->SetWeight(require(IntegerFromJson<std::int32_t>(value["weight"]), "a font of a 32-bit weight"));
    font->SetItalic(flag("italic"));
    font->SetUnderline(flag("underline"));
    font->SetStrikethrough(flag("strikethrough"));
    return font;
  }
  throw fail("has the unknown type \"" + Shortened(type) + "\"");
}

void JsonPropertyStore::WriteProperty(std::u16string_view key, const StoredValue& value,
                                      const StoredValue& default_value) {
  const std::string name = ToUtf8(key);
  // Erased first, so a value equal to its default leaves no entry. A rewritten key moves to the
  // end of the object: after A and B, writing A gives B, A.
  data_->properties.erase(name);
  if (SameStoredValue(value, default_value)) return;
  // Stays null when no branch below matches, as for an object reference other than a font; then
  // nothing is stored and the old entry is already gone.
  Json entry;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          entry = Json{{"type", "none"}};
        } else if constexpr (std::is_same_v<T, bool>) {
          entry = Json{{"type", "bool"}, {"value", v}};
        } else if constexpr (std::is_same_v<T, std::int16_t>) {
          entry = Json{{"type", "int16"}, {"value", v}};
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          entry = Json{{"type", "int32"}, {"value", v}};
        } else if constexpr (std::is_same_v<T, float>) {
          // Widening a float to double is exact, so narrowing it in FloatFromJson gives the same
          // float: 0.1f is written as about 0.1000000015 and reads back as 0.1f.
          entry = Json{{"type", "float"}, {"value", RealToJson(v)}};
        } else if constexpr (std::is_same_v<T, double>) {
          entry = Json{{"type", "double"}, {"value", RealToJson(v)}};
        } else if constexpr (std::is_same_v<T, std::u16string>) {
          entry = Json{{"type", "text"}, {"value", ToUtf8(v)}};
        } else if constexpr (std::is_same_v<T, FontRef>) {
          // A null font is kept as none and reads back as monostate, not as a null FontRef.
          entry = v ? Json{{"type", "font"}, {"value", FontToJson(*v)}} : Json{{"type", "none"}};
        }
      },
      value);
  if (!entry.is_null()) data_->properties[name] = std::move(entry);
}

} // namespace quorvel::platform
