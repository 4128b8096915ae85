/*
 * Keeps property values in QSettings under an optional group. Writing turns a value into a
 * QVariant and removes the key if the value equals its default; reading turns the QVariant back,
 * guided by the type of the default the caller passes. That guidance is needed because a text
 * format such as INI returns numbers as strings. Nothing is cached here, so each read or write
 * goes to the QSettings object.
 */
#include "qt/host/settings_store.h"

#include "qt/host/convert.h"

#include <QSettings>
#include <cmath>
#include <optional>

namespace quorvel::platform::qt {

namespace {

// QSettings treats the slash as its group separator: group "Labels" and key "Height" give
// "Labels/Height".
QString KeyIn(const std::u16string& group, std::u16string_view key) {
  return group.empty() ? ToQString(key) : ToQString(group) + u'/' + ToQString(key);
}

// Integers are kept as int and floats as double, so the exact type is lost here and InTypeOf()
// restores it from the default. A null font, or a kind not listed, gives an invalid variant, which
// WriteProperty() treats as nothing to keep.
QVariant ToVariant(const StoredValue& value) {
  return std::visit(
      [](const auto& v) -> QVariant {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>)
          return v;
        else if constexpr (std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t>)
          return static_cast<int>(v);
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
          return static_cast<double>(v);
        else if constexpr (std::is_same_v<T, std::u16string>)
          return ToQString(v);
        else if constexpr (std::is_same_v<T, FontRef>)
          return v ? QVariant(ToQFont(*v)) : QVariant();
        else
          return QVariant();
      },
      value);
}

// What the stored variant is in the default's type; text that is no number stays text, so that
// the control names the key that does not convert.
StoredValue InTypeOf(const QVariant& stored, const StoredValue& default_value) {
  if (stored.typeId() == QMetaType::QFont) return FromQFont(stored.value<QFont>());
  const QString text = stored.toString();
  bool ok = false;
  // The case numbers are positions in the StoredValue variant, so they must follow any change in
  // its order.
  switch (default_value.index()) {
  case 1: // bool
    if (stored.typeId() == QMetaType::Bool) return stored.toBool();
    if (text.compare(u"true", Qt::CaseInsensitive) == 0) return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0) return false;
    // Numeric text counts as a boolean too: "0" is false and "-1" is true.
    if (const double number = text.toDouble(&ok); ok) return number != 0;
    break;
  case 2: // int16, and wider where the control keeps more (colours)
    if (const int number = text.toInt(&ok); ok) {
      // 12000 comes back as int16, 40000 as int32.
      if (number >= INT16_MIN && number <= INT16_MAX) return static_cast<std::int16_t>(number);
      return static_cast<std::int32_t>(number);
    }
    break;
  case 3: // int32
    if (const int number = text.toInt(&ok); ok) return static_cast<std::int32_t>(number);
    break;
  case 4: // float
    if (const double number = stored.toDouble(&ok); ok) return static_cast<float>(number);
    break;
  case 5: // double
    if (const double number = stored.toDouble(&ok); ok) return number;
    break;
  default:
    break;
  }
  // Reached when no case above returned; the stored type then decides. A stored double 2.5 with an
  // int32 default comes back as the double 2.5.
  if (stored.typeId() == QMetaType::Bool) return stored.toBool();
  if (stored.typeId() == QMetaType::Int) return static_cast<std::int32_t>(stored.toInt());
  if (stored.typeId() == QMetaType::Double) return stored.toDouble();
  return ToU16(text);
}

} // namespace

SettingsPropertyStore::SettingsPropertyStore(QSettings& settings, std::u16string group)
    : settings_(settings), group_(std::move(group)) {}

StoredValue SettingsPropertyStore::ReadProperty(std::u16string_view key, const StoredValue& default_value) {
  const QString name = KeyIn(group_, key);
  if (!settings_.contains(name)) return default_value;
  const QVariant stored = settings_.value(name);
  if (!stored.isValid()) return default_value;
  return InTypeOf(stored, default_value);
}

void SettingsPropertyStore::WriteProperty(std::u16string_view key, const StoredValue& value,
                                          const StoredValue& default_value) {
  const QString name = KeyIn(group_, key);
  const QVariant variant = ToVariant(value);
  // Removing the key also clears an older value, which would otherwise be read back in place of
  // the default.
  if (SameStoredValue(value, default_value) || !variant.isValid()) {
    settings_.remove(name);
    return;
  }
  settings_.setValue(name, variant);
}

std::string SettingsPropertyStore::Describe() const {
  std::string where = settings_.fileName().toStdString();
  if (!group_.empty()) where += " [" + ToQString(group_).toStdString() + "]";
  return where;
}

} // namespace quorvel::platform::qt
