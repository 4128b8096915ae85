/*
 * Keeps properties in an ordered JSON object and moves it to and from a file. WriteProperty stores
 * a value under a type tag, or leaves the key out when the value equals the default; ReadProperty
 * converts the entry back by its tag and returns the caller's default for an absent key. Reader
 * and writer therefore have to pass the same default. Load and Save wrap the object in a document
 * marked by kFormatKey.
 */
#include "platform/json_store.h"

#include "platform/error.h"
#include "platform/surface.h"
#include "platform/text.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace quorvel::platform {

namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kFormatKey = "quorvel-properties";
constexpr int kFormatVersion = 1;

Json FontToJson(const Font& font) {
  return Json{{"name", ToUtf8(font.Name())},   {"size", font.Size()},
              {"weight", font.Weight()},       {"italic", font.Italic()},
              {"underline", font.Underline()}, {"strikethrough", font.Strikethrough()}};
}

// Gives numeric alternatives as double and nothing for the rest. bool is arithmetic in C++, so it
// is excluded by name; otherwise false would match a default of 0.
std::optional<double> NumberOf(const StoredValue& value) {
  return std::visit(
      [](const auto& v) -> std::optional<double> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) return static_cast<double>(v);
        return std::nullopt;
      },
      value);
}

// A 32-bit zero equals a 16-bit default of zero: the store compares numbers, not their types.
bool SameValue(const StoredValue& a, const StoredValue& b) {
  if (const auto x = NumberOf(a), y = NumberOf(b); x && y) return *x == *y;
  if (a.index() != b.index()) return false;
  // Fonts compare by content, so a separate object with the default's settings counts as the
  // default. If either side is null the pointers are compared: two nulls match, one does not.
  if (const auto* font = std::get_if<FontRef>(&a)) {
    const auto& other = std::get<FontRef>(b);
    return *font && other ? **font == *other : *font == other;
  }
  return a == b;
}

} // namespace

// Has to be complete before the special members below are defaulted, since destroying data_ needs
// the full type. A moved-from store has lost its Data, so only assign to it or destroy it.
struct JsonPropertyStore::Data {
  Json properties = Json::object();
};

JsonPropertyStore::JsonPropertyStore(std::string name)
    : name_(std::move(name)), data_(std::make_unique<Data>()) {}
JsonPropertyStore::~JsonPropertyStore() = default;
JsonPropertyStore::JsonPropertyStore(JsonPropertyStore&&) noexcept = default;
JsonPropertyStore& JsonPropertyStore::operator=(JsonPropertyStore&&) noexcept = default;

JsonPropertyStore JsonPropertyStore::Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(path.string() + ": cannot open the property store");
  std::stringstream content;
  content << in.rdbuf();
  Json document;
  try {
    document = Json::parse(content.str());
  } catch (const Json::parse_error& e) {
    throw Error(path.string() + ": not a property store (invalid JSON: " + e.what() + ")");
  }
  // Valid JSON is not enough: an array or a bare number is refused here, before its keys are
  // looked up.
  if (!document.is_object() || !document.contains(kFormatKey) || !document.contains("properties") ||
      !document["properties"].is_object())
    throw Error(path.string() + ": not a property store (no \"" + kFormatKey + "\" object)");
  JsonPropertyStore store(path.string());
  store.data_->properties = document["properties"];
  return store;
}

void JsonPropertyStore::Save(const std::filesystem::path& path) const {
  // Written beside the target so that the rename below can replace the old file in one step; until
  // then the old store stays intact. In process 42, a.json is first written as a.json.tmp-42.
  const std::filesystem::path temporary = path.string() + ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw Error(path.string() + ": cannot write the property store");
    out << ToJson() << '\n';
    // Pushes buffered text out while the stream can still be tested; otherwise a full disk might
    // show only in the destructor, which reports nothing, and the rename would install a truncated
    // file.
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      throw Error(path.string() + ": writing the property store failed");
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    // The error_code overload keeps a failed clean-up from throwing in place of the Error below.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw Error(path.string() + ": cannot replace the property store: " + error.message());
  }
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
  // Comes before the value check because a none entry carries no value.
  if (type == "none") return std::monostate{};
  if (!entry.contains("value")) throw fail("has no value");
  const Json& value = entry["value"];
  // The library throws on a mismatched type or a missing font name or size, and the catch below
  // turns that into an Error naming the key.
  try {
    if (type == "bool") return value.get<bool>();
    if (type == "int16") return value.get<std::int16_t>();
    if (type == "int32") return value.get<std::int32_t>();
    if (type == "float") return value.get<float>();
    if (type == "double") return value.get<double>();
    if (type == "text") return FromUtf8(value.get<std::string>());
    if (type == "font") {
      auto font = std::make_shared<Font>(FromUtf8(value.at("name").get<std::string>()),
                                         value.at("size").get<float>());
      // Style fields are optional: absent ones fall back to weight 400 and false.
      font->SetWeight(value.value("weight", Font::kNormalWeight));
      font->SetItalic(value.value("italic", false));
      font->SetUnderline(value.value("underline", false));
      font->SetStrikethrough(value.value("strikethrough", false));
      return font;
    }
  } catch (const Json::exception& e) {
    throw fail("is not a valid " + type + " (" + e.what() + ")");
  }
  throw fail("has the unknown type \"" + type + "\"");
}

void JsonPropertyStore::WriteProperty(std::u16string_view key, const StoredValue& value,
                                      const StoredValue& default_value) {
  const std::string name = ToUtf8(key);
  // Erasing first lets a return to the default drop the old entry, which ReadProperty would
  // otherwise still find. A value stored again is appended, so its key moves to the end of the
  // saved order.
  data_->properties.erase(name);
  if (SameValue(value, default_value)) return;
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
          entry = Json{{"type", "float"}, {"value", v}};
        } else if constexpr (std::is_same_v<T, double>) {
          entry = Json{{"type", "double"}, {"value", v}};
        } else if constexpr (std::is_same_v<T, std::u16string>) {
          entry = Json{{"type", "text"}, {"value", ToUtf8(v)}};
        } else if constexpr (std::is_same_v<T, FontRef>) {
          // A null font is stored as none, so it reads back as std::monostate, not as a null
          // FontRef.
          entry = v ? Json{{"type", "font"}, {"value", FontToJson(*v)}} : Json{{"type", "none"}};
        }
      },
      value);
  if (!entry.is_null()) data_->properties[name] = std::move(entry);
}

} // namespace quorvel::platform
