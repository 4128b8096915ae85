// A surface that draws nothing and logs every call, with simple fixed font metrics, so that
// geometry can be asserted as numbers.
#pragma once

#include "platform/surface.h"

#include <string>
#include <vector>

namespace quorvel::testing {

// One entry of the log. Fields that a kind of call does not use keep their defaults, so look at
// kind before reading the rest.
struct SurfaceCall {
  enum Kind {
    kClear,
    kFillBox,
    kLine,
    kPrint,
    kCreateFont,
    kSelectFont,
    kDeleteFont,
    kSetScaleWidth,
    kSetScaleHeight
  };
  Kind kind = kClear;
  // A scale width is kept in x1 and a scale height in y1. Coordinates are in the unit in force at
  // the call.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // corners; for Print the current position
  Colour colour = 0;
  std::u16string text{};
  float font_size = 0;          // Print: size of the surface font at the call
  platform::LogFont log_font{}; // CreateFont
  // The new font for kCreateFont, the font passed in for kSelectFont and kDeleteFont, and the font
  // selected at that moment for kPrint.
  platform::FontHandle handle = 0;
};

class RecordingSurface : public platform::WindowSurface {
public:
  // 15 twips per pixel is 96 dpi, as an inch has 1440 twips.
  explicit RecordingSurface(double twips_per_pixel_x = 15, double twips_per_pixel_y = 15);

  void SetExtent(double width_twips, double height_twips) override;
  void Clear() override;
  void FillBox(double x1, double y1, double x2, double y2, Colour colour) override;
  void Line(double x1, double y1, double x2, double y2, Colour colour) override;
  // Each character is char_width_pixels wide and the cell text_height_pixels high, whatever the font
  // size, unless width_per_point is set (then a character is size * width_per_point pixels wide).
  double TextWidth(std::u16string_view text) override;
  double TextHeight(std::u16string_view text) override;
  double CurrentX() const override { return current_x_; }
  double CurrentY() const override { return current_y_; }
  // A bare number in the current unit: a change of scale does not convert it, and setting it
  // leaves no entry in the log.
  void SetCurrentX(double x) override { current_x_ = x; }
  void SetCurrentY(double y) override { current_y_ = y; }
  void Print(std::u16string_view text) override;
  // The font is shared with the caller, so a size set through this reference shows in the next
  // Print entry.
  platform::FontRef GetFont() const override { return font_; }
  void SetFont(platform::FontRef font) override { font_ = std::move(font); }
  std::int32_t ScaleMode() const override { return scale_mode_; }
  void SetScaleMode(std::int32_t unit) override;
  // The extent in the current unit: 4800 twips at 1/15 unit per twip are 320.
  double ScaleWidth() const override { return width_twips_ * units_per_twip_x_; }
  double ScaleHeight() const override { return height_twips_ * units_per_twip_y_; }
  void SetScaleWidth(double width) override;
  void SetScaleHeight(double height) override;
  double ScaleX(double value, std::int32_t from_unit, std::int32_t to_unit) const override;
  double ScaleY(double value, std::int32_t from_unit, std::int32_t to_unit) const override;
  Colour BackColor() const override { return back_colour_; }
  void SetBackColor(Colour colour) override { back_colour_ = colour; }
  Colour ForeColor() const override { return fore_colour_; }
  void SetForeColor(Colour colour) override { fore_colour_ = colour; }
  // Drawing leaves no trace to read back, so the background is found everywhere; a subclass that
  // needs ink overrides this.
  Colour Point(double, double) const override { return back_colour_; }
  platform::Image GetImage() const override;
  void Refresh() override { ++refreshes; }
  platform::FontHandle CreateFontIndirect(const platform::LogFont& font) override;
  platform::FontHandle SelectObject(platform::FontHandle font) override;
  void DeleteObject(platform::FontHandle font) override;

  std::vector<SurfaceCall> calls;
  std::vector<SurfaceCall> Calls(SurfaceCall::Kind kind) const;
  int refreshes = 0;
  double char_width_pixels = 7;
  double text_height_pixels = 15;
  // At 1.1 a font of 10 points has characters 11 pixels wide.
  double width_per_point = 0;
  double width_twips() const { return width_twips_; }
  double height_twips() const { return height_twips_; }

private:
  double TwipsPerUnit(std::int32_t unit, double twips_per_pixel) const;

  double tppx_, tppy_;
  double width_twips_ = 0, height_twips_ = 0;
  // 1 fits the starting mode, twips. SetScaleMode replaces both factors, SetScaleWidth and
  // SetScaleHeight one each.
  double units_per_twip_x_ = 1, units_per_twip_y_ = 1;
  std::int32_t scale_mode_ = platform::kUnitTwips;
  double current_x_ = 0, current_y_ = 0;
  Colour back_colour_ = 0xFFFFFF, fore_colour_ = 0;
  platform::FontRef font_ = platform::Font::CreateDefault();
  // Starts above 0, so a created font cannot be mistaken for the initial selection.
  platform::FontHandle next_handle_ = 100;
  platform::FontHandle selected_ = 0;
};

} // namespace quorvel::testing
