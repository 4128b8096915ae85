// Surfaces drawn in memory with cairo, with text through fontconfig and FreeType: the control's
// persistent surface and the hidden measuring box of a headless host.
#pragma once

#include "core/export.h"
#include "headless/drawing_record.h"
#include "platform/surface.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace quorvel::platform {

// A persistent picture of whole device pixels that follows the control's extent.
//
// Coordinates are twips, pixels, a real unit or, per axis, the user unit of SetScaleWidth or
// SetScaleHeight; a coordinate falls on the device pixel that contains it, and a box drawn from x
// to x + (n - 1) pixels covers exactly n pixels from there. Boxes, lines and text are drawn without
// antialiasing: the picture holds only the colours it was given. Text is set at the font's
// fractional point size for the screen's 1440 / twips-per-pixel pixels per inch, with advances
// rounded to whole pixels as a screen font's are.
// The largest picture held, in all and so a side; a larger one draws nothing and cannot be read.
// 2^24 pixels are 64 MB, and the picture handed out is a copy of as much: a typo in an extent
// cannot ask for gigabytes, while a 4096-pixel square or 1.1 million 1-pixel modules 15 high fit.
constexpr int kPictureSideLimit = 1 << 24;
constexpr std::int64_t kPicturePixelLimit = std::int64_t{1} << 24;

class QUORVEL_EXPORT CairoSurface : public WindowSurface {
public:
  CairoSurface(double twips_per_pixel_x, double twips_per_pixel_y);
  ~CairoSurface() override;
  CairoSurface(const CairoSurface&) = delete;
  CairoSurface& operator=(const CairoSurface&) = delete;

  void SetExtent(double width_twips, double height_twips) override;

  void Clear() override;
  void FillBox(double x1, double y1, double x2, double y2, Colour colour) override;
  void Line(double x1, double y1, double x2, double y2, Colour colour) override;

  double TextWidth(std::u16string_view text) override;
  std::string TextMeasureKey() const override;
  std::string KeptMeasureKey() override;
  std::optional<float> FindKeptMeasure(const std::string& key) override;
  void KeepMeasure(const std::string& key, float value) override;
  double TextHeight(std::u16string_view text) override;
  double CurrentX() const override;
  double CurrentY() const override;
  void SetCurrentX(double x) override;
  void SetCurrentY(double y) override;
  void Print(std::u16string_view text) override;

  FontRef GetFont() const override;
  void SetFont(FontRef font) override;

  std::int32_t ScaleMode() const override;
  void SetScaleMode(std::int32_t unit) override;
  double ScaleWidth() const override;
  double ScaleHeight() const override;
  void SetScaleWidth(double width) override;
  void SetScaleHeight(double height) override;
  double ScaleX(double value, std::int32_t from_unit, std::int32_t to_unit) const override;
  double ScaleY(double value, std::int32_t from_unit, std::int32_t to_unit) const override;

  Colour BackColor() const override;
  void SetBackColor(Colour colour) override;
  Colour ForeColor() const override;
  void SetForeColor(Colour colour) override;

  // -1 outside the picture.
  Colour Point(double x, double y) const override;
  // Read from the glyphs' ink where the text is black on a background that is not, the font the
  // surface's own (no turned font selected) and nothing observes the drawing.
  std::optional<std::vector<bool>> InkAtOrigin(std::u16string_view characters, int last_x,
                                               int last_y) override;
  Image GetImage() const override;
  // The picture's own pixels, rows `stride` pixels apart, lent to `use` for the call, as GetImage
  // would copy them out (and with its error for a picture too large): a picture written as a file
  // needs no copy of its own. Rows of one colour and rows that repeat another are filled in place
  // first.
  void LendPixels(const std::function<void(const std::uint32_t* pixels, int width, int height,
                                           std::ptrdiff_t stride)>& use) const;
  // The picture's rows as GetImage would copy them out (and with its error for a picture too large),
  // lent to `use` for the call without a copy: a row that repeats another is lent as the same
  // pointer, rows of one colour as one row of it.
  void
  LendRows(const std::function<void(const std::uint32_t* const* rows, int width, int height)>& use) const;
  void Refresh() override;

  // A turned font: its height follows the LOGFONT convention (negative a character height in
  // device pixels, positive a cell height, 0 the default of 12 points), its escapement turns the
  // text counter-clockwise, and Print then turns the text cell about the pixel at the current
  // position. Deleting the selected font goes back to the surface font.
  FontHandle CreateFontIndirect(const LogFont& font) override;
  FontHandle SelectObject(FontHandle font) override;
  void DeleteObject(FontHandle font) override;

  // Told of every clear, box, pixel and text drawn from now on; null stops it.
  void SetDrawingObserver(DrawingObserver* observer);

  int PixelWidth() const;
  int PixelHeight() const;
  // Turned fonts created and not yet deleted.
  std::size_t LiveFontCount() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The control's surface of a new control: white, black text, "Arial" at 9.75 points.
QUORVEL_EXPORT std::unique_ptr<CairoSurface> CreateControlSurface(double twips_per_pixel_x,
                                                                  double twips_per_pixel_y);
// The hidden box that text ink is measured on: 5000 x 5000 twips, black on white,
// "MS Sans Serif" at 8.25 points.
QUORVEL_EXPORT std::unique_ptr<CairoSurface> CreateMeasuringBox(double twips_per_pixel_x,
                                                                double twips_per_pixel_y);

} // namespace quorvel::platform
