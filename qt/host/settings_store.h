// A property store kept in a QSettings group, so that an application keeps its barcodes among
// its own settings.
#pragma once

#include "platform/store.h"

class QSettings;

namespace quorvel::platform::qt {

// Numbers, booleans and text are kept as Qt values, fonts as QFont. Values read back in the type
// of their default, so an INI file's text reads back as the number it was. A value equal to its
// default is removed; an object reference other than a font cannot be kept and reads back as none.
class SettingsPropertyStore : public PropertyStore {
public:
  // The settings object must outlive the store; the group may be empty (the top level).
  SettingsPropertyStore(QSettings& settings, std::u16string group);

  StoredValue ReadProperty(std::u16string_view key, const StoredValue& default_value) override;
  void WriteProperty(std::u16string_view key, const StoredValue& value,
                     const StoredValue& default_value) override;
  // The settings file and the group.
  std::string Describe() const override;

private:
  QSettings& settings_;
  std::u16string group_;
};

} // namespace quorvel::platform::qt
