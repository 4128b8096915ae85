// A property store kept as a JSON file, value types included, so values read back are the same
// numbers of the same type.
#pragma once

#include "core/export.h"
#include "platform/store.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quorvel::platform {

class QUORVEL_EXPORT JsonPropertyStore : public PropertyStore {
public:
  // An empty store, named for messages.
  explicit JsonPropertyStore(std::string name = "property store");
  ~JsonPropertyStore() override;
  JsonPropertyStore(JsonPropertyStore&&) noexcept;
  JsonPropertyStore& operator=(JsonPropertyStore&&) noexcept;

  // A file that cannot be read or is not a store is an Error naming the file: a store is a
  // regular file (a FIFO or a device is refused, not waited on) of at most 1 MiB, nested at most
  // 16 levels deep, of this program's version, each key once.
  static JsonPropertyStore Load(const std::filesystem::path& path);
  // The same for a store's text already in memory; name stands for the file in messages.
  static JsonPropertyStore Parse(std::string_view text, const std::string& name);
  // Writes the file whole (WriteWholeFile): a failed save leaves the old file whole. A store
  // larger than Load takes is an Error, and the old file stays.
  void Save(const std::filesystem::path& path) const;

  // A value of another kind than its default (text for a number, a real for an integer) is an
  // Error naming the key.
  StoredValue ReadProperty(std::u16string_view key, const StoredValue& default_value) override;
  // Values equal to their default take no room; an object reference other than a font cannot be
  // kept in a file, so it is left out as well and reads back as none.
  void WriteProperty(std::u16string_view key, const StoredValue& value,
                     const StoredValue& default_value) override;
  std::string Describe() const override { return name_; }

  std::string ToJson() const;
  bool Contains(std::u16string_view key) const;

private:
  struct Data;
  std::string name_;
  std::unique_ptr<Data> data_;
};

} // namespace quorvel::platform
