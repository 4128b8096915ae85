// Between the platform's values and Qt's: text, colours, fonts and pictures.
#pragma once

#include "core/state.h"
#include "platform/font.h"
#include "platform/image.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <string>

namespace quorvel::platform::qt {

inline QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::u16string ToU16(const QString& text) {
  return text.toStdU16String();
}

// System colours (the high bit set) come out as the colour they stand for.
QColor ToQColor(Colour colour);
Colour FromQColor(const QColor& colour);

// Name, size in points, weight, italic, underline and strike-through; nothing else is kept.
QFont ToQFont(const Font& font);
FontRef FromQFont(const QFont& font);

QImage ToQImage(const Image& image);
// Any format; alpha is dropped.
Image FromQImage(const QImage& image);

} // namespace quorvel::platform::qt
