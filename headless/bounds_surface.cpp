/*
 * Sits between drawing code and a printer, widening an extent by the boxes, lines and text cells
 * that pass through, and sends them on only while drawing is switched on. One drawing can thus run
 * twice, after Begin(false) to measure and after Begin(true) to print. Under a bar reduction a box
 * is held back so that adjoining modules can join it, and Flush narrows and draws the result.
 * Lines, text, clearing and scale changes flush first, which keeps the drawing order and the held
 * bar's units right.
 */
#include "headless/bounds_surface.h"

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

void BoundsSurface::Begin(bool drawing) {
  // A bar held from the last pass still reaches the printer, even if the coming pass only
  // measures. The bar reduction and the known fonts carry over.
  Flush();
  drawing_ = drawing;
  extent_ = {};
  x_ = y_ = 0;
}

void BoundsSurface::AddPoint(double x, double y) {
  const std::int32_t mode = printer_->ScaleMode();
  // Converted at once, so points taken under different scale modes share one extent.
  extent_.Add(printer_->ScaleX(x, mode, platform::kUnitMillimeters),
              printer_->ScaleY(y, mode, platform::kUnitMillimeters));
}

void BoundsSurface::SetBarReduction(int dots) {
  // The held bar was drawn under the old reduction and is narrowed by that one.
  Flush();
  reduction_ = dots;
}

void BoundsSurface::Flush() {
  if (!held_.any) return;
  held_.any = false;
  const std::int32_t mode = printer_->ScaleMode();
  HeldBar& b = held_;
  // A box covers one device pixel beyond its far corner: the bar keeps at least that one.
  const bool across = b.run == 1 || (b.run == 0 && b.x2 - b.x1 <= b.y2 - b.y1);
  if (across) {
    // With a reduction of 2, a bar from pixel 0 to 5 ends at 3 and prints four pixels wide instead
    // of six.
    b.x2 = std::max(b.x1, b.x2 - printer_->ScaleX(reduction_, platform::kUnitPixels, mode));
  } else {
    b.y2 = std::max(b.y1, b.y2 - printer_->ScaleY(reduction_, platform::kUnitPixels, mode));
  }
  printer_->FillBox(b.x1, b.y1, b.x2, b.y2, b.colour);
}

void BoundsSurface::Hold(double x1, double y1, double x2, double y2, Colour colour) {
  const std::int32_t mode = printer_->ScaleMode();
  const double px = printer_->ScaleX(1, platform::kUnitPixels, mode);
  const double py = printer_->ScaleY(1, platform::kUnitPixels, mode);
  // Coordinates that went through unit conversions seldom compare equal, so a sixteenth of a pixel
  // counts as the same place.
  const auto near = [](double a, double b, double pixel) { return std::abs(a - b) < pixel / 16; };
  HeldBar box{true, 0, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), colour};
  HeldBar& h = held_;
  // A turned symbol draws its modules from right to left or from the bottom up.
  if (h.any && h.colour == colour) {
    if (h.run != 2 && near(h.y1, box.y1, py) && near(h.y2, box.y2, py)) {
      // Neighbours meet one pixel past the far corner: modules at pixels 0 to 2 and 3 to 5 touch
      // as 2 + 1 = 3 and become one bar from 0 to 5. Once joined across, run 1 keeps the bar from
      // growing down as well.
      if (near(h.x2 + px, box.x1, px)) {
        h.x2 = box.x2, h.run = 1;
        return;
      }
      if (near(box.x2 + px, h.x1, px)) {
        h.x1 = box.x1, h.run = 1;
        return;
      }
    }
    if (h.run != 1 && near(h.x1, box.x1, px) && near(h.x2, box.x2, px)) {
      if (near(h.y2 + py, box.y1, py)) {
        h.y2 = box.y2, h.run = 2;
        return;
      }
      if (near(box.y2 + py, h.y1, py)) {
        h.y1 = box.y1, h.run = 2;
        return;
      }
    }
  }
  // A box that does not adjoin, or has another colour, ends the held bar and becomes the next one.
  Flush();
  held_ = box;
}

void BoundsSurface::Clear() {
  Flush();
  if (drawing_) printer_->Clear();
  x_ = y_ = 0;
}

void BoundsSurface::FillBox(double x1, double y1, double x2, double y2, Colour colour) {
  // Measured before any holding or narrowing, so a measuring pass and a drawing pass find the same
  // extent.
  AddPoint(x1, y1);
  AddPoint(x2, y2);
  if (!drawing_) return;
  if (reduction_ > 0) {
    Hold(x1, y1, x2, y2, colour);
  } else {
    printer_->FillBox(x1, y1, x2, y2, colour);
  }
}

void BoundsSurface::Line(double x1, double y1, double x2, double y2, Colour colour) {
  AddPoint(x1, y1);
  AddPoint(x2, y2);
  Flush();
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
  const double turn = (found == escapements_.end() ? 0 : found->second) / 10.0 * std::numbers::pi / 180;
  // For an escapement of 900, c is about 0 and s is 1: the cell's end at (width, 0) lands at (x, y
  // - width), straight up the page.
  const double c = std::cos(turn), s = std::sin(turn);
  // Counter-clockwise on a page whose y grows downwards.
  for (const auto& [a, b] : {std::pair{0.0, 0.0}, {width, 0.0}, {0.0, height}, {width, height}})
    AddPoint(x + a * c + b * s, y - a * s + b * c);
  if (drawing_) {
    Flush();
    printer_->Print(text);
  } else {
    x_ = x + width * c; // as the printer moves on along the text
  }
}

platform::FontHandle BoundsSurface::CreateFontIndirect(const platform::LogFont& font) {
  const platform::FontHandle handle = printer_->CreateFontIndirect(font);
  // Print finds the turn of the selected font by its handle; a handle without an entry counts as
  // unturned.
  escapements_[handle] = font.escapement;
  return handle;
}

platform::FontHandle BoundsSurface::SelectObject(platform::FontHandle font) {
  selected_ = font;
  return printer_->SelectObject(font);
}

void BoundsSurface::DeleteObject(platform::FontHandle font) {
  escapements_.erase(font);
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
  // An empty extent passes, since nothing drawn cannot leave the page.
  if (printed.Empty() ||
      (printed.left >= -kSlack && printed.top >= -kSlack && printed.right <= page.width_mm + kSlack &&
       printed.bottom <= page.height_mm + kSlack))
    return;
  // The closing words hold only if the caller checks after a measuring pass and before the drawing
  // one.
  throw Error("the symbol does not lie wholly on the page: it covers x " + Millimetres(printed.left) +
              " to " + Millimetres(printed.right) + " mm, y " + Millimetres(printed.top) + " to " +
              Millimetres(printed.bottom) + " mm; the page is " + Millimetres(page.width_mm) + " x " +
              Millimetres(page.height_mm) + " mm; nothing was printed");
}

} // namespace quorvel
