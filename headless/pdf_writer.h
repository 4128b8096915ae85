// A PDF document of filled boxes and set text, written by us: the printer's PDF pages in a small
// part of the time cairo's writer takes, drawing what it draws. Paths hold the same corners at the
// same 1/256 point, text the same glyphs at the same places in the same operators, the font
// embedded as a TrueType subset of the same outlines; so a reader renders the same pixels.
#pragma once

#include "core/constants.h"

#include <cairo.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::platform {

// A box as cairo's path holds it: its corner and extent in 1/256 point, y down the page.
struct PdfBox {
  std::int32_t x, y, width, height;
};

// Where cairo places a glyph on the page, in points, y down.
struct PdfGlyph {
  unsigned long index;
  double x, y;
};

class PdfDocument {
public:
  PdfDocument(double width_points, double height_points);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // False when the font's outlines cannot be embedded as they are: not TrueType outlines, a
  // variable font, or a style the rasteriser makes up (a slant or an emboldening).
  bool Embeds(cairo_scaled_font_t* font);
  // One path of boxes filled in one colour.
  void Fill(Colour colour, const PdfBox* boxes, std::size_t count);
  // Glyphs of one font, as cairo_show_glyphs draws them on the page; the text they came from
  // (one character a glyph, else nothing) lets a reader extract it.
  void Text(Colour colour, cairo_scaled_font_t* font, const PdfGlyph* glyphs, std::size_t count,
            std::u16string_view text);
  void NewPage();
  int PageCount() const;
  // The whole file; the document is spent.
  std::vector<std::uint8_t> Finish();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace quorvel::platform
