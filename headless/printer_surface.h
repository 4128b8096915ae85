// The host's printer object on cairo: a page of a PDF, SVG or PostScript document, or a raster
// page of whole dots as a label printer prints it.
#pragma once

#include "core/export.h"
#include "platform/surface.h"

#include <cstddef>
#include <filesystem>
#include <memory>

namespace quorvel::platform {

enum class PrintTarget { kPdf, kSvg, kPostScript, kPng };

// By the file name's extension, in any case: .pdf, .svg, .ps or .png; any other is an Error.
QUORVEL_EXPORT PrintTarget PrintTargetForPath(const std::filesystem::path& path);

struct PageSetup {
  double width_mm = 210; // A4 unless the host says otherwise
  double height_mm = 297;
  // Device pixels per inch, the unit that scale mode 3 counts. 0 takes the target's own:
  // 1200 for the vector documents, 300 for a raster page.
  double dots_per_inch = 0;
  // A PDF is written by our own writer unless this is set; cairo's writer stays for what ours
  // does not draw, and for the tests that compare the two.
  bool cairo_pdf = false;
};

// What the control relies on from a printer object, in real numbers of the printer's own unit:
// its scale mode (twips until the host sets another) and the unit conversion with the codes
// 0 (the user unit of SetScaleWidth or SetScaleHeight), 1 twips, 3 device pixels of the printer,
// 5 inches, 6 millimetres and 7 centimetres; any other code is an Error. The page's top-left
// corner is (0, 0); there are no hardware margins.
//
// A filled box covers its two corners and one device pixel beyond the far one, so that a box
// from x to x + m - p (p one device pixel) is exactly m wide and the next one abuts it. On a
// raster page a coordinate falls on the dot that contains it, so modules of whole dots print
// without gaps or overlaps; in a document the box is exact, and abutting boxes of one colour are
// filled as one shape, leaving no seams between them in a viewer.
//
// Text is set through fontconfig and FreeType in the printer's font at its size in points,
// unhinted (widths grow with the size), in the fore colour, black until the host sets another;
// on a raster page without antialiasing, as dots are black or white.
//
// A PDF's pages are written by our own writer (pdf_writer.h), which draws what cairo's would;
// a drawing it does not take (a font of other outlines, a line, a painted page, text at other
// than quarter turns, anything reaching off the page) is drawn by cairo's writer at Finish.
//
// The control never starts or ends a page: the host calls NewPage and Finish. Nothing reaches the
// file before Finish, which writes it whole beside the target and renames it over the target; a
// printer dropped unfinished writes nothing. Errors name the file.
class QUORVEL_EXPORT PrinterSurface : public Surface {
public:
  PrinterSurface(PrintTarget target, std::filesystem::path path, PageSetup page = {});
  ~PrinterSurface() override;
  PrinterSurface(const PrinterSurface&) = delete;
  PrinterSurface& operator=(const PrinterSurface&) = delete;

  // Ends the current page and starts the next one; SVG and PNG hold one page (an Error).
  void NewPage();
  // Ends the last page and writes the file; drawing afterwards is an Error.
  void Finish();
  bool Finished() const;
  int PageCount() const;
  double DotsPerInch() const;
  PrintTarget Target() const;
  const std::filesystem::path& Path() const;

  void Clear() override;
  void FillBox(double x1, double y1, double x2, double y2, Colour colour) override;
  // One device pixel wide, both ends included.
  void Line(double x1, double y1, double x2, double y2, Colour colour) override;

  // Of the printer's font (not of a turned font selected for Print), in current units.
  double TextWidth(std::u16string_view text) override;
  std::string TextMeasureKey() const override;
  // Measures of the printer's font kept between processes beside the font answers.
  std::string KeptMeasureKey() override;
  std::optional<float> FindKeptMeasure(const std::string& key) override;
  void KeepMeasure(const std::string& key, float value) override;
  // The font's cell: ascent and descent.
  double TextHeight(std::u16string_view text) override;
  double CurrentX() const override;
  double CurrentY() const override;
  void SetCurrentX(double x) override;
  void SetCurrentY(double y) override;
  // The cell's top-left at the current position; CurrentX then moves on by the text's width.
  void Print(std::u16string_view text) override;

  FontRef GetFont() const override;
  // The object is used as it is: a later change of its size changes the printed size.
  void SetFont(FontRef font) override;

  std::int32_t ScaleMode() const override;
  void SetScaleMode(std::int32_t unit) override;
  // The page's extent in current units.
  double ScaleWidth() const override;
  double ScaleHeight() const override;
  void SetScaleWidth(double width) override;
  void SetScaleHeight(double height) override;
  double ScaleX(double value, std::int32_t from_unit, std::int32_t to_unit) const override;
  double ScaleY(double value, std::int32_t from_unit, std::int32_t to_unit) const override;

  // The colour Clear paints the page with; white until the host sets another.
  Colour BackColor() const override;
  void SetBackColor(Colour colour) override;
  Colour ForeColor() const override;
  void SetForeColor(Colour colour) override;

  // A raster page reads back, -1 outside it; a document page cannot (an Error).
  Colour Point(double x, double y) const override;
  Image GetImage() const override;
  void Refresh() override;

  // A turned font. The printer's device context measures LOGFONT heights in logical pixels of
  // 1/96 inch, as a screen's does: negative a character height, positive a cell height, 0 the
  // size of the printer's font. So turned text comes out at the size of the font the height was
  // taken from. The escapement turns the text counter-clockwise about the current position.
  FontHandle CreateFontIndirect(const LogFont& font) override;
  FontHandle SelectObject(FontHandle font) override;
  void DeleteObject(FontHandle font) override;
  // Turned fonts created and not yet deleted.
  std::size_t LiveFontCount() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace quorvel::platform
