/*
 * Copies colours, fonts and pictures between Qt's classes and the platform's own, in both
 * directions. Pictures are copied pixel by pixel, so the result shares no memory with its source.
 * Colours and pixels pass through 24-bit RGB: alpha is dropped on the way in and set to opaque on
 * the way out.
 */
#include "qt/host/convert.h"

#include "platform/colour.h"

#include <cstring>

namespace quorvel::platform::qt {

QColor ToQColor(Colour colour) {
  return QColor::fromRgb(HostColourToRgb(colour) & 0xFFFFFFu);
}

Colour FromQColor(const QColor& colour) {
  return RgbToHostColour(colour.rgb() & 0xFFFFFFu);
}

QFont ToQFont(const Font& font) {
  QFont result(ToQString(font.Name()));
  // Qt refuses point sizes of zero or less, so such a font keeps Qt's default size.
  if (font.Size() > 0) result.setPointSizeF(font.Size());
  result.setWeight(static_cast<QFont::Weight>(std::clamp(font.Weight(), 1, 1000)));
  result.setItalic(font.Italic());
  result.setUnderline(font.Underline());
  result.setStrikeOut(font.Strikethrough());
  return result;
}

FontRef FromQFont(const QFont& font) {
  auto result = std::make_shared<Font>(ToU16(font.family()), static_cast<float>(font.pointSizeF()));
  result->SetWeight(font.weight());
  result->SetItalic(font.italic());
  result->SetUnderline(font.underline());
  result->SetStrikethrough(font.strikeOut());
  return result;
}

QImage ToQImage(const Image& image) {
  QImage result(image.width, image.height, QImage::Format_RGB32);
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
    // RGB32 pixels carry 0xFF in the top byte: 0x123456 is written as 0xFF123456.
    for (int x = 0; x < image.width; ++x)
      row[x] = 0xFF000000u | image.At(x, y);
  }
  return result;
}

Image FromQImage(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  Image result;
  result.width = rgb.width();
  result.height = rgb.height();
  // Pixels lie row by row without padding: at width 4, x = 1 and y = 2 is index 9. The cast widens
  // the product before it can overflow int.
  result.pixels.resize(static_cast<std::size_t>(result.width) * result.height);
  for (int y = 0; y < result.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
    for (int x = 0; x < result.width; ++x)
      result.pixels[static_cast<std::size_t>(y) * result.width + x] = row[x] & 0xFFFFFFu;
  }
  return result;
}

} // namespace quorvel::platform::qt
