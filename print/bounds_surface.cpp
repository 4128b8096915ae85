/*
 * Measures the extent in millimetres of what is drawn, and passes the drawing on to a printer only
 * in drawing mode. Begin chooses the mode and starts a fresh extent; boxes, lines and text then
 * widen it in either mode. Turned fonts are created and selected on the printer even when only
 * measuring, because text sizes come from there. CheckOnPage throws if an extent leaves the page.
 */
#include "print/bounds_surface.h"

#include "platform/error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace quorvel {

void Extent::Add(double x, double y) {
  left = std::min(left, x), right = std::max(right, x);
  top = std::min(top, y), bottom = std::max(bottom, y);
}

// The selected font and the known escapements outlive this call; only the extent and the position
// start again.
void BoundsSurface::Begin(bool drawing) {
  drawing_ = drawing;
  extent_ = {};
  x_ = y_ = 0;
}

void BoundsSurface::AddPoint(double x, double y) {
  const std::int32_t mode = printer_->ScaleMode();
  extent_.Add(printer_->ScaleX(x, mode, platform::kUnitMillimeters),
              printer_->ScaleY(y, mode, platform::kUnitMillimeters));
}

// The extent is kept, so what was measured before still counts.
void BoundsSurface::Clear() {
  if (drawing_) printer_->Clear();
  x_ = y_ = 0;
}

void BoundsSurface::FillBox(double x1, double y1, double x2, double y2, Colour colour) {
  AddPoint(x1, y1);
  AddPoint(x2, y2);
  if (drawing_) printer_->FillBox(x1, y1, x2, y2, colour);
}

void BoundsSurface::Line(double x1, double y1, double x2, double y2, Colour colour) {
  AddPoint(x1, y1);
  AddPoint(x2, y2);
  if (drawing_) printer_->Line(x1, y1, x2, y2, colour);
}

void BoundsSurface::SetCurrentX(double x) {
  x_ = x;
  if (drawing_) printer_->SetCurrentX(x);
}

void BoundsSurface::SetCurrentY(double y) {
  y_ = y;
  if (drawing_) printer_->SetCurrentY(y);
}

// The text cell from the current position, turned as the selected font turns it.
void BoundsSurface::Print(std::u16string_view text) {
  const double x = CurrentX(), y = CurrentY();
  const double width = printer_->TextWidth(text), height = printer_->TextHeight(text);
  const auto found = escapements_.find(selected_);
  // Escapements are tenths of a degree: 900 gives a quarter turn, so the corner (width, 0) lands
  // at (x, y - width), straight up the page. A handle without an entry, such as 0, counts as
  // level.
  const double turn = (found == escapements_.end() ? 0 : found->second) / 10.0 * std::numbers::pi / 180;
  const double c = std::cos(turn), s = std::sin(turn);
  // Counter-clockwise on a page whose y grows downwards.
  for (const auto& [a, b] : {std::pair{0.0, 0.0}, {width, 0.0}, {0.0, height}, {width, height}})
    AddPoint(x + a * c + b * s, y - a * s + b * c);
  if (drawing_) {
    printer_->Print(text);
  } else {
    x_ = x + width * c; // as the printer moves on along the text
  }
}

platform::FontHandle BoundsSurface::CreateFontIndirect(const platform::LogFont& font) {
  const platform::FontHandle handle = printer_->CreateFontIndirect(font);
  // Remembered by handle, since Print needs the angle to turn the text cell.
  escapements_[handle] = font.escapement;
  return handle;
}

platform::FontHandle BoundsSurface::SelectObject(platform::FontHandle font) {
  selected_ = font;
  return printer_->SelectObject(font);
}

void BoundsSurface::DeleteObject(platform::FontHandle font) {
  escapements_.erase(font);
  // A deleted font must not stay selected, or later text would be tied to a dead handle.
  if (selected_ == font) selected_ = 0;
  printer_->DeleteObject(font);
}

namespace {

std::string Millimetres(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

} // namespace

void CheckOnPage(const Extent& printed, const platform::PageSetup& page) {
  // A hair of tolerance for the unit conversions.
  constexpr double kSlack = 1e-6;
  // An extent with nothing in it passes. Touching the edge is allowed: on a page 210 mm wide, a
  // right edge at 210.0000005 passes and 210.1 throws.
  if (printed.Empty() ||
      (printed.left >= -kSlack && printed.top >= -kSlack && printed.right <= page.width_mm + kSlack &&
       printed.bottom <= page.height_mm + kSlack))
    return;
  // The last words of the message hold only if the check runs before anything is drawn on the
  // printer.
  throw Error("the symbol does not lie wholly on the page: it covers x " + Millimetres(printed.left) +
              " to " + Millimetres(printed.right) + " mm, y " + Millimetres(printed.top) + " to " +
              Millimetres(printed.bottom) + " mm; the page is " + Millimetres(page.width_mm) + " x " +
              Millimetres(page.height_mm) + " mm; nothing was printed");
}

} // namespace quorvel
