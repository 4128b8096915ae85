/*
 * Stands in for a drawing surface by turning drawing and font calls into log entries, while
 * keeping just enough state to answer questions about size, position and scale. The extent is held
 * in twips, and one factor for each axis, in units per twip, converts it and the text metrics to
 * the current unit. Setting a scale mode, a scale width or a scale height replaces these factors,
 * so later measurements come out in the new unit. The extent has to be set before a custom scale,
 * because that factor is divided by it.
 */
#include "support/recording_surface.h"

#include "platform/error.h"

namespace quorvel::testing {

RecordingSurface::RecordingSurface(double twips_per_pixel_x, double twips_per_pixel_y)
    : tppx_(twips_per_pixel_x), tppy_(twips_per_pixel_y) {}

void RecordingSurface::SetExtent(double width_twips, double height_twips) {
  width_twips_ = width_twips;
  height_twips_ = height_twips;
}

void RecordingSurface::Clear() {
  // Earlier entries stay in the log; a clear is just one more of them.
  calls.push_back({.kind = SurfaceCall::kClear});
  current_x_ = current_y_ = 0;
}

void RecordingSurface::FillBox(double x1, double y1, double x2, double y2, Colour colour) {
  calls.push_back({.kind = SurfaceCall::kFillBox, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2, .colour = colour});
}

void RecordingSurface::Line(double x1, double y1, double x2, double y2, Colour colour) {
  calls.push_back({.kind = SurfaceCall::kLine, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2, .colour = colour});
}

double RecordingSurface::TextWidth(std::u16string_view text) {
  const double per_char = width_per_point > 0 ? font_->Size() * width_per_point : char_width_pixels;
  // From pixels to twips to the current unit: three characters of 7 pixels at 15 twips per pixel
  // are 315 in twips.
  return static_cast<double>(text.size()) * per_char * tppx_ * units_per_twip_x_;
}

double RecordingSurface::TextHeight(std::u16string_view) {
  return text_height_pixels * tppy_ * units_per_twip_y_;
}

void RecordingSurface::Print(std::u16string_view text) {
  // Logged before the position moves on, so the entry tells where the text starts.
  calls.push_back({.kind = SurfaceCall::kPrint,
                   .x1 = current_x_,
                   .y1 = current_y_,
                   .text = std::u16string(text),
                   .font_size = font_->Size(),
                   .handle = selected_});
  current_x_ += TextWidth(text);
}

void RecordingSurface::SetScaleMode(std::int32_t unit) {
  scale_mode_ = unit;
  // A user unit has no size of its own, so the factors set last stay in force.
  if (unit == platform::kUnitUser) return;
  units_per_twip_x_ = 1.0 / TwipsPerUnit(unit, tppx_);
  units_per_twip_y_ = 1.0 / TwipsPerUnit(unit, tppy_);
}

void RecordingSurface::SetScaleWidth(double width) {
  calls.push_back({.kind = SurfaceCall::kSetScaleWidth, .x1 = width});
  scale_mode_ = platform::kUnitUser;
  // A width of 100 on 1500 twips gives 1/15 unit per twip; the vertical factor stays as it was.
  units_per_twip_x_ = width / width_twips_;
}

void RecordingSurface::SetScaleHeight(double height) {
  calls.push_back({.kind = SurfaceCall::kSetScaleHeight, .y1 = height});
  scale_mode_ = platform::kUnitUser;
  units_per_twip_y_ = height / height_twips_;
}

double RecordingSurface::TwipsPerUnit(std::int32_t unit, double twips_per_pixel) const {
  return unit == platform::kUnitPixels ? twips_per_pixel : platform::TwipsPerRealUnit(unit);
}

double RecordingSurface::ScaleX(double value, std::int32_t from_unit, std::int32_t to_unit) const {
  const auto per = [&](std::int32_t u) {
    return u == platform::kUnitUser ? 1.0 / units_per_twip_x_ : TwipsPerUnit(u, tppx_);
  };
  // Goes through twips: 10 pixels at 15 twips each are 150 twips.
  return value * per(from_unit) / per(to_unit);
}

double RecordingSurface::ScaleY(double value, std::int32_t from_unit, std::int32_t to_unit) const {
  const auto per = [&](std::int32_t u) {
    return u == platform::kUnitUser ? 1.0 / units_per_twip_y_ : TwipsPerUnit(u, tppy_);
  };
  return value * per(from_unit) / per(to_unit);
}

platform::Image RecordingSurface::GetImage() const {
  platform::Image image;
  // Part pixels are cut off: 4800 twips at 15 per pixel give 320 columns.
  image.width = static_cast<int>(width_twips_ / tppx_);
  image.height = static_cast<int>(height_twips_ / tppy_);
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height,
                      static_cast<std::uint32_t>(back_colour_));
  return image;
}

platform::FontHandle RecordingSurface::CreateFontIndirect(const platform::LogFont& font) {
  const platform::FontHandle handle = next_handle_++;
  calls.push_back({.kind = SurfaceCall::kCreateFont, .log_font = font, .handle = handle});
  return handle;
}

platform::FontHandle RecordingSurface::SelectObject(platform::FontHandle font) {
  calls.push_back({.kind = SurfaceCall::kSelectFont, .handle = font});
  // The caller needs the previous handle to put the old font back after printing.
  const platform::FontHandle previous = selected_;
  selected_ = font;
  return previous;
}

void RecordingSurface::DeleteObject(platform::FontHandle font) {
  // Only logged: the selection does not change and the handle is not given out again.
  calls.push_back({.kind = SurfaceCall::kDeleteFont, .handle = font});
}

std::vector<SurfaceCall> RecordingSurface::Calls(SurfaceCall::Kind kind) const {
  std::vector<SurfaceCall> selected;
  for (const auto& call : calls)
    if (call.kind == kind) selected.push_back(call);
  return selected;
}

} // namespace quorvel::testing
