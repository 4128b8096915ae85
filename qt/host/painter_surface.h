// The host's printer object on QPainter: any QPagedPaintDevice (a QPrinter, a QPdfWriter), or a
// QImage for a page that reads back.
#pragma once

#include "platform/surface.h"

#include <cstddef>
#include <memory>
#include <string>

class QPaintDevice;

namespace quorvel::platform::qt {

// The printer-object semantics of the cairo PrinterSurface, on Qt's painting:
// - the scale mode is twips until the host sets another; the unit codes are 0 (the user unit of
//   SetScaleWidth or SetScaleHeight), 1 twips, 3 device pixels, 5 inches, 6 millimetres and
//   7 centimetres, any other an Error; device pixels are the device's logical dots per inch;
// - (0, 0) is the top-left corner of the device's paint rectangle (a QPrinter's paper corner
//   when it prints the full page) and the page's extent is that rectangle's;
// - a filled box lies on whole device pixels: from the pixel holding its smaller corner to the one
//   holding its larger corner, both included, so that boxes of whole modules abut;
// - text is set in the printer's font at its size in points for the device, unhinted, in the fore
//   colour; TextWidth and TextHeight measure the printer's font, and turned fonts take LOGFONT
//   heights in pixels of a 96-dpi screen as a printer's device context does.
// The host starts pages (NewPage) and ends the document (Finish); the painter is open from
// construction to Finish. Errors are quorvel::Error and name the printer.
class PainterSurface : public Surface {
public:
  // The device must outlive the surface.
  explicit PainterSurface(QPaintDevice& device, std::string name = "the printer");
  ~PainterSurface() override;
  PainterSurface(const PainterSurface&) = delete;
  PainterSurface& operator=(const PainterSurface&) = delete;

  // A device that is not a QPagedPaintDevice holds one page (an Error).
  void NewPage();
  // Ends the painting; a document is written now. Drawing afterwards is an Error.
  void Finish();
  bool Finished() const;
  int PageCount() const;
  double DotsPerInchX() const;
  double DotsPerInchY() const;

  void Clear() override;
  void FillBox(double x1, double y1, double x2, double y2, Colour colour) override;
  void Line(double x1, double y1, double x2, double y2, Colour colour) override;

  double TextWidth(std::u16string_view text) override;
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

  // Only a QImage page reads back (-1 outside it); any other device is an Error.
  Colour Point(double x, double y) const override;
  Image GetImage() const override;
  void Refresh() override {}

  FontHandle CreateFontIndirect(const LogFont& font) override;
  FontHandle SelectObject(FontHandle font) override;
  void DeleteObject(FontHandle font) override;
  std::size_t LiveFontCount() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace quorvel::platform::qt
