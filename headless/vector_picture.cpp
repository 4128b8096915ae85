/*
 * Turns a recorded screen drawing into SVG text or, through cairo, into PDF or EPS bytes, and
 * writes them to a file. RenderVectorPicture picks the writer by format, and both writers walk the
 * recorded items in order over a page first filled with the back colour, so a later item covers an
 * earlier one. Text in both goes through ShapeAsOnScreen, which gives glyph positions in surface
 * pixels, so letters stand where the screen had them even though the output draws them with
 * outlines of its own. Items keep their pixel coordinates throughout; the PDF and EPS are sized in
 * points by one scale set before drawing.
 */
#include "headless/vector_picture.h"

#include "core/text.h"
#include "headless/cairo_support.h"
#include "headless/whole_file.h"
#include "platform/colour.h"
#include "platform/error.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <cctype>
#include <cstdio>
#include <numbers>
#include <string>

namespace quorvel::platform {

namespace {

// The clusters tie runs of bytes in utf8 to runs of glyphs, in order, so the string must not be
// changed once it is shaped: both writers count through it by the clusters' byte lengths.
struct ShapedText {
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  cairo_text_cluster_flags_t flags{};
  std::string utf8;
};

// Glyph positions as the control surface set them: hinted screen metrics, whole-pixel advances.
ShapedText ShapeAsOnScreen(const DrawnText& text) {
  ShapedText shaped;
  shaped.utf8 = ToUtf8(text.text);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_matrix_t font_matrix, identity;
  // With the em in pixels and an identity device matrix, one unit of a glyph position is one
  // surface pixel, whatever scale the document later gets.
  cairo_matrix_init_scale(&font_matrix, text.em_pixels, text.em_pixels);
  cairo_matrix_init_identity(&identity);
  cairo_scaled_font_t* font =
      cairo_scaled_font_create(FontFace(text.family, text.weight, text.italic, GlyphRendering::kScreen),
                               &font_matrix, &identity, options);
  cairo_font_options_destroy(options);
  cairo_glyph_t* glyphs = nullptr;
  cairo_text_cluster_t* clusters = nullptr;
  int glyph_count = 0, cluster_count = 0;
  // The pen starts at x 0 and y ascent, which puts the baseline one ascent below the cell's top,
  // so the cell's top-left is the origin that the callers move and turn. The null pointers passed
  // in make cairo allocate both arrays, which are freed below once copied.
  const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
      font, 0, text.ascent, shaped.utf8.data(), static_cast<int>(shaped.utf8.size()), &glyphs, &glyph_count,
      &clusters, &cluster_count, &shaped.flags);
  cairo_scaled_font_destroy(font);
  if (status != CAIRO_STATUS_SUCCESS)
    throw Error(std::string("cannot set text: ") + cairo_status_to_string(status));
  shaped.glyphs.assign(glyphs, glyphs + glyph_count);
  shaped.clusters.assign(clusters, clusters + cluster_count);
  cairo_glyph_free(glyphs);
  cairo_text_cluster_free(clusters);
  return shaped;
}

std::string Hex(Colour colour) {
  // Exactly the '#', six digits and the terminating zero; the mask keeps a higher byte from adding
  // digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", HostColourToRgb(colour) & 0xFFFFFF);
  return text;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

std::string Escaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '<')
      escaped += "&lt;";
    else if (c == '>')
      escaped += "&gt;";
    else if (c == '&')
      escaped += "&amp;";
    else if (c == '"')
      escaped += "&quot;";
    else if (static_cast<unsigned char>(c) < 0x20)
      escaped += ' ';
    else
      escaped += c;
  }
  return escaped;
}

// Quarter turns turn the text cell about its anchor pixel, as the surface moves the pixels.
std::string TurnOf(const DrawnText& text) {
  // The turn is about the centre of the anchor pixel, so at a quarter turn that pixel lands on
  // itself. With the anchor at (10, 20) and an escapement of 900, the rotation is -90 degrees, and
  // the cell's corners (0, 0) and (1, 1) go to (10, 21) and (11, 20), the same pixel. The sign is
  // reversed because SVG turns clockwise for positive angles.
  std::string turn = "translate(" + Number(text.pixel_x + 0.5) + " " + Number(text.pixel_y + 0.5) + ")";
  if (text.escapement % 3600 != 0) turn += " rotate(" + Number(-text.escapement / 10.0) + ")";
  return turn + " translate(-0.5 -0.5)";
}

std::vector<std::uint8_t> Svg(const DrawingRecord& drawing) {
  const std::string width = std::to_string(drawing.Width()), height = std::to_string(drawing.Height());
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
                    "\" shape-rendering=\"crispEdges\">\n";
  svg += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"" + Hex(drawing.BackColour()) +
         "\"/>\n";
  for (const DrawingRecord::Item& item : drawing.Items()) {
    if (!item.is_text) {
      // A box's right and bottom are its last pixels, not the edges beyond them, hence the added
      // one: left 3 and right 5 make a width of 3.
      const DrawnBox& b = item.box;
      svg += "<rect x=\"" + std::to_string(b.left) + "\" y=\"" + std::to_string(b.top) + "\" width=\"" +
             std::to_string(b.right - b.left + 1) + "\" height=\"" + std::to_string(b.bottom - b.top + 1) +
             "\" fill=\"" + Hex(b.colour) + "\"/>\n";
      continue;
    }
    const DrawnText& t = item.text;
    const ShapedText shaped = ShapeAsOnScreen(t);
    // One x per character, where the screen put each glyph.
    std::string xs;
    std::size_t glyph = 0, byte = 0;
    for (const cairo_text_cluster_t& cluster : shaped.clusters) {
      const double x = glyph < shaped.glyphs.size() ? shaped.glyphs[glyph].x : 0;
      // Only a byte that starts a character adds an x; UTF-8 continuation bytes (10xxxxxx) are
      // passed over, so the two bytes of "é" add one. Characters sharing a cluster get the same x.
      // The byte index runs on across clusters, while the glyph index moves by each cluster's
      // glyph count.
      for (int i = 0; i < cluster.num_bytes; ++i, ++byte)
        if ((static_cast<unsigned char>(shaped.utf8[byte]) & 0xC0) != 0x80)
          xs.append(xs.empty() ? "" : " ").append(Number(x));
      glyph += static_cast<std::size_t>(cluster.num_glyphs);
    }
    // Without xml:space="preserve" a viewer would collapse runs of spaces, and the x values after
    // them would fall on the wrong characters.
    svg += "<text transform=\"" + TurnOf(t) + "\" x=\"" + xs + "\" y=\"" + Number(t.ascent) +
           "\" font-family=\"" + Escaped(ToUtf8(t.family)) + "\" font-size=\"" + Number(t.em_pixels) +
           "\" font-weight=\"" + std::to_string(t.weight) + "\"" +
           (t.italic ? " font-style=\"italic\"" : "") + " fill=\"" + Hex(t.colour) +
           "\" xml:space=\"preserve\">" + Escaped(shaped.utf8) + "</text>\n";
  }
  svg += "</svg>\n";
  return {svg.begin(), svg.end()};
}

std::vector<std::uint8_t> Document(const DrawingRecord& drawing, PictureFormat format,
                                   double points_per_pixel) {
  std::vector<std::uint8_t> bytes;
  // Page size in points: at 0.75, a drawing 400 pixels wide makes a page 300 points wide.
  const double width = drawing.Width() * points_per_pixel, height = drawing.Height() * points_per_pixel;
  cairo_surface_t* surface = format == PictureFormat::kPdf
                                 ? cairo_pdf_surface_create_for_stream(AppendBytes, &bytes, width, height)
                                 : cairo_ps_surface_create_for_stream(AppendBytes, &bytes, width, height);
  // Cairo wants this set before anything is drawn on the page.
  if (format == PictureFormat::kEps) cairo_ps_surface_set_eps(surface, true);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, points_per_pixel, points_per_pixel);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  SetSourceColour(cr, drawing.BackColour());
  cairo_rectangle(cr, 0, 0, drawing.Width(), drawing.Height());
  cairo_fill(cr);
  for (const DrawingRecord::Item& item : drawing.Items()) {
    if (!item.is_text) {
      const DrawnBox& b = item.box;
      SetSourceColour(cr, b.colour);
      cairo_rectangle(cr, b.left, b.top, b.right - b.left + 1, b.bottom - b.top + 1);
      cairo_fill(cr);
      continue;
    }
    const DrawnText& t = item.text;
    const ShapedText shaped = ShapeAsOnScreen(t);
    if (shaped.glyphs.empty()) continue;
    // Saved and restored around each text, or its move and turn would carry over to the items
    // after it.
    cairo_save(cr);
    cairo_translate(cr, t.pixel_x + 0.5, t.pixel_y + 0.5);
    // Tenths of a degree to radians, negated because cairo's positive angles turn clockwise on a
    // page whose y runs down: 900 becomes minus half pi.
    cairo_rotate(cr, -t.escapement / 10.0 * std::numbers::pi / 180);
    cairo_translate(cr, -0.5, -0.5);
    cairo_set_font_face(cr, FontFace(t.family, t.weight, t.italic, GlyphRendering::kPaper));
    cairo_set_font_size(cr, t.em_pixels);
    SetSourceColour(cr, t.colour);
    // Passing the text with its clusters lets a PDF keep the characters behind the glyphs for
    // search and copying. Cairo checks that the clusters cover the bytes and glyphs exactly and
    // puts the context in error otherwise.
    cairo_show_text_glyphs(cr, shaped.utf8.data(), static_cast<int>(shaped.utf8.size()), shaped.glyphs.data(),
                           static_cast<int>(shaped.glyphs.size()), shaped.clusters.data(),
                           static_cast<int>(shaped.clusters.size()), shaped.flags);
    cairo_restore(cr);
  }
  cairo_show_page(cr);
  // A cairo error sticks to its context, so one check here covers the drawing calls above. The
  // surface is asked separately after its finish, which writes the rest of the document and can
  // fail by itself; the drawing's error is reported first.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t finished = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS)
    throw Error(std::string("cannot draw the picture: ") +
                cairo_status_to_string(status != CAIRO_STATUS_SUCCESS ? status : finished));
  // Must follow the finish, as the bytes are not complete until then.
  FixDocumentDate(bytes, format == PictureFormat::kPdf ? DocumentKind::kPdf : DocumentKind::kPostScript);
  return bytes;
}

} // namespace

std::optional<PictureFormat> PictureFormatNamed(std::string_view name) {
  std::string lower;
  // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
  for (unsigned char c : name)
    lower += static_cast<char>(std::tolower(c));
  if (lower == "png") return PictureFormat::kPng;
  if (lower == "svg") return PictureFormat::kSvg;
  if (lower == "pdf") return PictureFormat::kPdf;
  if (lower == "eps") return PictureFormat::kEps;
  return std::nullopt;
}

std::optional<PictureFormat> PictureFormatOfPath(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  // Needed before the substr that drops the dot, which would throw on an empty string. A file
  // named just ".svg" has no extension and ends here; "picture." passes, leaves an empty name and
  // matches no format.
  if (extension.empty()) return std::nullopt;
  return PictureFormatNamed(std::string_view(extension).substr(1));
}

std::vector<std::uint8_t> RenderVectorPicture(const DrawingRecord& drawing, PictureFormat format,
                                              double points_per_pixel) {
  // The PNG of such a surface is refused; its vectors would be an empty page reported as a picture.
  if (!drawing.OversizedReason().empty()) throw Error(drawing.OversizedReason());
  if (format == PictureFormat::kSvg) return Svg(drawing);
  if (format == PictureFormat::kPdf || format == PictureFormat::kEps)
    return Document(drawing, format, points_per_pixel);
  throw Error("a PNG picture is not a vector drawing");
}

void WriteVectorPicture(const DrawingRecord& drawing, PictureFormat format, const std::filesystem::path& path,
                        double points_per_pixel) {
  // Rendered in full before the path is touched, so a drawing that fails leaves an existing file
  // as it was. While this thread has a WholeFileBatch open, the file appears under its name only
  // at the batch's Commit.
  const std::vector<std::uint8_t> bytes = RenderVectorPicture(drawing, format, points_per_pixel);
  WriteWholeFile(path, bytes);
}

} // namespace quorvel::platform
