// What the control draws on: its own persistent surface, the hidden measuring box and the
// host's printer object are all surfaces of this one kind.
#pragma once

#include <cstdint>
#include <optional>
#include <quorvel/core/constants.h>
#include <quorvel/core/export.h>
#include <quorvel/platform/font.h>
#include <quorvel/platform/image.h>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::platform {

// Unit codes of scale modes and conversions.
enum : std::int32_t {
  kUnitUser = 0,
  kUnitTwips = 1,
  kUnitPixels = 3,
  kUnitInches = 5,
  kUnitMillimeters = 6,
  kUnitCentimeters = 7,
};

// Twips per unit for the real units; pixels depend on the surface.
QUORVEL_EXPORT double TwipsPerRealUnit(std::int32_t unit);

// What a turned font is made of, as a GDI LOGFONT carries it.
struct LogFont {
  std::int16_t height = 0;     // negative: character height in device pixels; 0: the default height
  std::int32_t escapement = 0; // tenths of a degree, counter-clockwise
  std::int32_t orientation = 0;
  std::int32_t weight = 0;
  bool italic = false;
  std::u16string face_name; // at most 31 characters
};

using FontHandle = std::uintptr_t; // 0 is no font

class QUORVEL_EXPORT Surface {
public:
  virtual ~Surface() = default;

  // Whole surface in the back colour; current position (0, 0).
  virtual void Clear() = 0;
  // Both corners belong to the box.
  virtual void FillBox(double x1, double y1, double x2, double y2, Colour colour) = 0;
  virtual void Line(double x1, double y1, double x2, double y2, Colour colour) = 0;

  virtual double TextWidth(std::u16string_view text) = 0;
  // Two surfaces that give the same key measure every text in the same font the same, at every
  // size; empty when the surface cannot promise that, so that nothing is remembered for it.
  virtual std::string TextMeasureKey() const { return {}; }
  // TextMeasureKey with what the current font's measures rest on beyond its name (its font file
  // and the rasteriser), so that they may be kept between processes; empty when they may not.
  virtual std::string KeptMeasureKey() { return {}; }
  // A measure kept between processes under a key that holds all it rests on (KeptMeasureKey's
  // among it); none on a surface that keeps nothing.
  virtual std::optional<float> FindKeptMeasure(const std::string& /*key*/) { return std::nullopt; }
  virtual void KeepMeasure(const std::string& /*key*/, float /*value*/) {}
  virtual double TextHeight(std::u16string_view text) = 0;
  virtual double CurrentX() const = 0;
  virtual double CurrentY() const = 0;
  virtual void SetCurrentX(double x) = 0;
  virtual void SetCurrentY(double y) = 0;
  // The text cell's top-left at the current position, in the selected font and fore colour.
  virtual void Print(std::u16string_view text) = 0;

  // The object read is the one in use: changing its size changes the drawing font.
  virtual FontRef GetFont() const = 0;
  virtual void SetFont(FontRef font) = 0;

  virtual std::int32_t ScaleMode() const = 0;
  virtual void SetScaleMode(std::int32_t unit) = 0;
  // Setting one gives that axis alone a user unit spanning the value over the inner extent.
  virtual double ScaleWidth() const = 0;
  virtual double ScaleHeight() const = 0;
  virtual void SetScaleWidth(double width) = 0;
  virtual void SetScaleHeight(double height) = 0;
  virtual double ScaleX(double value, std::int32_t from_unit, std::int32_t to_unit) const = 0;
  virtual double ScaleY(double value, std::int32_t from_unit, std::int32_t to_unit) const = 0;

  virtual Colour BackColor() const = 0;
  virtual void SetBackColor(Colour colour) = 0;
  virtual Colour ForeColor() const = 0;
  virtual void SetForeColor(Colour colour) = 0;

  virtual Colour Point(double x, double y) const = 0;
  // Which rows of the points (x, y), x = 0..last_x and y = 0..last_y, would read black (Point 0)
  // once the surface is cleared and each of characters printed alone at (0, 0), one over another:
  // a flag for each y, set where some x would. Nothing where only drawing them would tell; the
  // surface is left as it is either way.
  virtual std::optional<std::vector<bool>> InkAtOrigin(std::u16string_view /*characters*/, int /*last_x*/,
                                                       int /*last_y*/) {
    return std::nullopt;
  }
  virtual Image GetImage() const = 0;
  virtual void Refresh() = 0;

  // Rotated text: create a turned font, select it for later Print calls (selecting returns
  // the previous font; selecting 0 goes back to the surface font), and delete it.
  virtual FontHandle CreateFontIndirect(const LogFont& font) = 0;
  virtual FontHandle SelectObject(FontHandle font) = 0;
  virtual void DeleteObject(FontHandle font) = 0;
};

} // namespace quorvel::platform

namespace quorvel::platform {

// A surface that covers a control and follows its outer extent.
class QUORVEL_EXPORT WindowSurface : public Surface {
public:
  // Keeps what was drawn where it still fits.
  virtual void SetExtent(double width_twips, double height_twips) = 0;
};

} // namespace quorvel::platform
