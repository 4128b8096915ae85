/*
 * Draws boxes, lines and text on a Qt paint device through one QPainter that stays open from
 * construction until Finish(). Coordinates arrive in the host's scale units, PageUnits turns them
 * into device positions, and DotOf() picks the whole pixel for boxes, lines and read-back. Drawing
 * and page calls first check that the surface is still open; measuring, settings and read-back do
 * not. Print() draws at the current position, in the selected turned font or else in the surface's
 * own font.
 */
#include "qt/host/painter_surface.h"

#include "core/units.h"
#include "platform/error.h"
#include "platform/page_units.h"
#include "platform/turned_fonts.h"
#include "qt/host/convert.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>

namespace quorvel::platform::qt {

namespace {

// LOGFONT heights on a printer's device context count pixels of a 96-dpi screen.
constexpr double kLogicalPixelsPerInch = 96;
// The control works its printer lengths in single precision; a coordinate this close below a
// pixel's edge means the edge.
constexpr double kDotEdgeTolerance = 1.0 / 32;
// Bounds a coordinate before the cast to int, which is undefined for a value that int cannot hold.
constexpr double kFarOutside = 1e7;
constexpr double kSmallestPoints = 1.0 / 64;

// Rounds down after the nudge: 11.98 becomes 12.01 and gives pixel 12, while 11.95 gives 11. A
// cast without floor() would turn -0.5 into pixel 0 instead of -1.
int DotOf(double device) {
  return static_cast<int>(std::floor(std::clamp(device, -kFarOutside, kFarOutside) + kDotEdgeTolerance));
}

} // namespace

struct PainterSurface::Impl {
  QPaintDevice& device;
  std::string name;
  QPainter painter;
  // Declared before units, whose initializer reads both; members are initialised in the order of
  // declaration.
  double dpi_x, dpi_y;
  bool finished = false;
  int pages = 1;

  PageUnits units{dpi_x, dpi_y};
  Colour back_colour = 0xFFFFFF;
  Colour fore_colour = 0;
  FontRef font = Font::CreateDefault();
  TurnedFontTable turned_fonts;

  Impl(QPaintDevice& d, std::string n)
      : device(d), name(std::move(n)), dpi_x(device.logicalDpiX()), dpi_y(device.logicalDpiY()) {
    if (!(dpi_x > 0) || !(dpi_y > 0)) throw Error(name + " has no resolution");
    if (!painter.begin(&device)) throw Error("cannot paint on " + name);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
  }

  void RequireOpen() const {
    if (finished) throw Error("the page of " + name + " is finished");
  }

  // Pixels to inches to twips: 2550 pixels at 300 dpi are 8.5 inches, or 12240 twips.
  double PageWidthTwips() const { return device.width() / dpi_x * kTwipsPerInch; }
  double PageHeightTwips() const { return device.height() / dpi_y * kTwipsPerInch; }

  QFont PrinterFont() const {
    QFont result = ToQFont(*font);
    // ToQFont() skips a size of zero or less, which Qt would refuse, so the size is set again here
    // with a lower bound.
    result.setPointSizeF(std::max(static_cast<double>(font->Size()), kSmallestPoints));
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
  }

  // Builds the font for text drawn at an angle; the angle itself is applied in Print(). A height
  // of zero keeps the size of the surface's font, and a weight of zero or less becomes 400, the
  // normal weight.
  QFont TurnedFont(const LogFont& log_font) const {
    QFont result(ToQString(log_font.face_name));
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setWeight(
        static_cast<QFont::Weight>(std::clamp(log_font.weight > 0 ? log_font.weight : 400, 1, 1000)));
    result.setItalic(log_font.italic);
    double points = font->Size();
    if (log_font.height < 0) {
      // A negative height is the character height without internal leading: -16 gives 16 * 72 / 96
      // = 12 points.
      points = -log_font.height * kPointsPerInch / kLogicalPixelsPerInch;
    } else if (log_font.height > 0) {
      // A positive height is the whole cell; find the size that gives it.
      constexpr double kProbePoints = 100;
      // Measures at a large size and scales in proportion. A height of 20 at 600 dpi asks for a
      // 125-pixel cell; if the probe's cell is 1000 pixels, the size is 100 * 125 / 1000 = 12.5
      // points. If the probe reports no height, the cell itself is taken as the font size.
      result.setPointSizeF(kProbePoints);
      const QFontMetricsF probe(result, &device);
      const double cell = log_font.height * dpi_y / kLogicalPixelsPerInch;
      const double probe_cell = probe.ascent() + probe.descent();
      points = probe_cell > 0 ? kProbePoints * cell / probe_cell : cell * kPointsPerInch / dpi_y;
    }
    result.setPointSizeF(std::max(points, kSmallestPoints));
    return result;
  }
};

PainterSurface::PainterSurface(QPaintDevice& device, std::string name)
    : impl_(std::make_unique<Impl>(device, std::move(name))) {}

// Ends the painting of a surface that was not finished. The result of end() is dropped because a
// destructor must not throw.
PainterSurface::~PainterSurface() {
  if (impl_->painter.isActive()) impl_->painter.end();
}

void PainterSurface::NewPage() {
  impl_->RequireOpen();
  auto* paged = dynamic_cast<QPagedPaintDevice*>(&impl_->device);
  if (!paged) throw Error("cannot start a second page on " + impl_->name + ": it holds one page");
  if (!paged->newPage()) throw Error("cannot start a new page on " + impl_->name);
  // Reached only once the device has its new page, so a failure leaves the count and the position
  // unchanged.
  ++impl_->pages;
  impl_->units.ReturnHome();
}

void PainterSurface::Finish() {
  impl_->RequireOpen();
  // Set before end(), so the surface stays closed even if that call fails, and a second Finish()
  // throws.
  impl_->finished = true;
  if (!impl_->painter.end()) throw Error("cannot finish printing on " + impl_->name);
}

bool PainterSurface::Finished() const {
  return impl_->finished;
}
int PainterSurface::PageCount() const {
  return impl_->pages;
}
double PainterSurface::DotsPerInchX() const {
  return impl_->dpi_x;
}
double PainterSurface::DotsPerInchY() const {
  return impl_->dpi_y;
}

void PainterSurface::Clear() {
  impl_->RequireOpen();
  impl_->painter.fillRect(QRect(0, 0, impl_->device.width(), impl_->device.height()),
                          ToQColor(impl_->back_colour));
  impl_->units.ReturnHome();
}

void PainterSurface::FillBox(double x1, double y1, double x2, double y2, Colour colour) {
  impl_->RequireOpen();
  const int left = DotOf(impl_->units.DeviceX(std::min(x1, x2)));
  const int right = DotOf(impl_->units.DeviceX(std::max(x1, x2)));
  const int top = DotOf(impl_->units.DeviceY(std::min(y1, y2)));
  const int bottom = DotOf(impl_->units.DeviceY(std::max(y1, y2)));
  // QRect takes a size, hence the + 1 for two inclusive edges: pixels 10 to 19 are 10 wide. A box
  // with equal corners still paints one pixel.
  impl_->painter.fillRect(QRect(left, top, right - left + 1, bottom - top + 1), ToQColor(colour));
}

void PainterSurface::Line(double x1, double y1, double x2, double y2, Colour colour) {
  impl_->RequireOpen();
  QPen pen(ToQColor(colour));
  pen.setWidthF(1);
  // Extends the line half a pixel beyond each end point, which lies on a pixel's centre, so that
  // both end pixels are covered whole.
  pen.setCapStyle(Qt::SquareCap);
  impl_->painter.setPen(pen);
  const auto centre = [](double device) { return DotOf(device) + 0.5; };
  impl_->painter.drawLine(QPointF(centre(impl_->units.DeviceX(x1)), centre(impl_->units.DeviceY(y1))),
                          QPointF(centre(impl_->units.DeviceX(x2)), centre(impl_->units.DeviceY(y2))));
}

double PainterSurface::TextWidth(std::u16string_view text) {
  const QFontMetricsF metrics(impl_->PrinterFont(), &impl_->device);
  return impl_->units.UnitsX(metrics.horizontalAdvance(ToQString(text)));
}

double PainterSurface::TextHeight(std::u16string_view) {
  // The text does not matter: the height is one line's ascent plus descent, without leading.
  const QFontMetricsF metrics(impl_->PrinterFont(), &impl_->device);
  return impl_->units.UnitsY(metrics.ascent() + metrics.descent());
}

double PainterSurface::CurrentX() const {
  return impl_->units.CurrentX();
}
double PainterSurface::CurrentY() const {
  return impl_->units.CurrentY();
}
void PainterSurface::SetCurrentX(double x) {
  impl_->units.SetCurrentX(x);
}
void PainterSurface::SetCurrentY(double y) {
  impl_->units.SetCurrentY(y);
}

void PainterSurface::Print(std::u16string_view text) {
  impl_->RequireOpen();
  QPainter& painter = impl_->painter;
  const LogFont* log_font = impl_->turned_fonts.Selected();
  const QFont font = log_font ? impl_->TurnedFont(*log_font) : impl_->PrinterFont();
  const QFontMetricsF metrics(font, &impl_->device);
  painter.save();
  // The origin moves to the current position first, so that the rotation turns the text about that
  // point. An escapement of 900 tenths of a degree rotates by -90 degrees.
  painter.translate(impl_->units.PositionDeviceX(), impl_->units.PositionDeviceY());
  // Qt's y axis points down the page, so counter-clockwise is a negative angle.
  if (log_font) painter.rotate(-log_font->escapement / 10.0);
  painter.setFont(font);
  painter.setPen(ToQColor(impl_->fore_colour));
  // drawText() places the baseline, so the ascent puts the top of the text at the current
  // position.
  painter.drawText(QPointF(0, metrics.ascent()), ToQString(text));
  painter.restore();
  // The position advances by the width in the surface's font, as TextWidth() measures it, even if
  // a turned font drew the text.
  const QFontMetricsF printer_metrics(impl_->PrinterFont(), &impl_->device);
  impl_->units.AdvanceX(printer_metrics.horizontalAdvance(ToQString(text)));
}

FontRef PainterSurface::GetFont() const {
  return impl_->font;
}

void PainterSurface::SetFont(FontRef font) {
  // PrinterFont() dereferences the font at each use, so a null one is refused here.
  if (!font) throw Error(impl_->name + " needs a font object");
  impl_->font = std::move(font);
}

std::int32_t PainterSurface::ScaleMode() const {
  return impl_->units.Mode();
}
void PainterSurface::SetScaleMode(std::int32_t unit) {
  impl_->units.SetMode(unit);
}

double PainterSurface::ScaleWidth() const {
  return impl_->units.ExtentX(impl_->PageWidthTwips());
}
double PainterSurface::ScaleHeight() const {
  return impl_->units.ExtentY(impl_->PageHeightTwips());
}
void PainterSurface::SetScaleWidth(double width) {
  impl_->units.SetUserWidth(impl_->PageWidthTwips(), width, impl_->name);
}
void PainterSurface::SetScaleHeight(double height) {
  impl_->units.SetUserHeight(impl_->PageHeightTwips(), height, impl_->name);
}

double PainterSurface::ScaleX(double value, std::int32_t from_unit, std::int32_t to_unit) const {
  return impl_->units.ConvertX(value, from_unit, to_unit);
}
double PainterSurface::ScaleY(double value, std::int32_t from_unit, std::int32_t to_unit) const {
  return impl_->units.ConvertY(value, from_unit, to_unit);
}

Colour PainterSurface::BackColor() const {
  return impl_->back_colour;
}
void PainterSurface::SetBackColor(Colour colour) {
  impl_->back_colour = colour;
}
Colour PainterSurface::ForeColor() const {
  return impl_->fore_colour;
}
void PainterSurface::SetForeColor(Colour colour) {
  impl_->fore_colour = colour;
}

Colour PainterSurface::Point(double x, double y) const {
  const auto* image = dynamic_cast<const QImage*>(&impl_->device);
  if (!image) throw Error(impl_->name + " cannot be read back");
  const int px = DotOf(impl_->units.DeviceX(x)), py = DotOf(impl_->units.DeviceY(y));
  if (!image->rect().contains(px, py)) return -1;
  return FromQColor(image->pixelColor(px, py));
}

Image PainterSurface::GetImage() const {
  const auto* image = dynamic_cast<const QImage*>(&impl_->device);
  if (!image) throw Error(impl_->name + " cannot be read back");
  return FromQImage(*image);
}

FontHandle PainterSurface::CreateFontIndirect(const LogFont& font) {
  return impl_->turned_fonts.Create(font);
}

// The selection affects Print() alone; TextWidth() and TextHeight() keep measuring the surface's
// font.
FontHandle PainterSurface::SelectObject(FontHandle font) {
  return impl_->turned_fonts.Select(font);
}

void PainterSurface::DeleteObject(FontHandle font) {
  impl_->turned_fonts.Delete(font);
}

std::size_t PainterSurface::LiveFontCount() const {
  return impl_->turned_fonts.LiveCount();
}

} // namespace quorvel::platform::qt
