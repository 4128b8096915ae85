#include "headless/printer_surface.h"

#include "core/text.h"
#include "core/units.h"
#include "headless/cairo_support.h"
#include "headless/pdf_writer.h"
#include "headless/png.h"
#include "headless/whole_file.h"
#include "platform/colour.h"
#include "platform/error.h"
#include "platform/page_units.h"
#include "platform/turned_fonts.h"

#include <algorithm>
#include <array>
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <cerrno>
#include <cmath>
#include <compare>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <map>
#include <mutex>
#include <numbers>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace quorvel::platform {

namespace {

constexpr double kVectorDotsPerInch = 1200;
constexpr double kRasterDotsPerInch = 300;
// LOGFONT heights on the printer's device context count pixels of a 96-dpi screen.
constexpr double kLogicalPixelsPerInch = 96;
// The control works its printer lengths in single precision; a coordinate that lands this close
// below a dot's edge means the edge.
constexpr double kDotEdgeTolerance = 1.0 / 32;
// Boxes whose edges are this close meet (the control's single precision leaves about 1e-5 dots
// between a module and the next): far below the 1/256 point that cairo keeps of a path.
constexpr double kMeetingDots = 1.0 / 1024;
// Beyond every page, and within cairo's fixed-point range (about ±8.4 million) even as the width
// of a box from one far side to the other.
constexpr double kFarOutside = 4e6;
// cairo and FreeType refuse a zero size; this is far below one device pixel.
constexpr double kSmallestEm = 1.0 / 64;
// FreeType refuses sizes far beyond any page; this is a text more than a metre high at 300 dots
// per inch.
constexpr double kLargestEm = 16384;
// A raster page is held whole in memory at four bytes a dot: 40 million dots (160 MB) hold A4
// at 600 dots per inch or a 100 mm label at 1200, and keep a mistyped size from asking for
// gigabytes. cairo's own limit on a side is 32767.
constexpr double kLargestRasterDots = 40e6;
constexpr double kLongestRasterSide = 32767;
constexpr double kLowestDotsPerInch = 1;
constexpr double kHighestDotsPerInch = 100000;
// 200 inches, the largest page a PDF reader must show.
constexpr double kLargestPageMillimetres = 5080;
constexpr double kSmallestPageMillimetres = 1;
// Our PDF writer takes paths within this many points of the page's corner (cairo's fixed point
// holds them with room to spare); farther ones are left to cairo's.
constexpr double kOwnPathLimit = 100000;
// Glyphs and fills that reach this far into the page, in points, are drawn by cairo's writer
// whatever it leaves out.
constexpr double kInsidePage = 1;
// Measures kept of the printer's fonts: a few fonts, and the texts of a few thousand labels.
constexpr std::size_t kKeptFonts = 4;
constexpr std::size_t kKeptTexts = 4096;
constexpr std::int32_t kQuarterTurn = 900; // tenths of a degree
// fontconfig makes a bold up from a regular face when asked for this weight or more.
constexpr std::int32_t kMadeUpBold = 600;

std::string Quoted(const std::filesystem::path& path) {
  return "\"" + path.string() + "\"";
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// A length in points as cairo's path holds it: 1/256 point, halves to even.
std::int32_t FixedOf(double points) {
  return static_cast<std::int32_t>(std::nearbyint(points * 256));
}

cairo_status_t Discard(void*, const unsigned char*, unsigned int) {
  return CAIRO_STATUS_SUCCESS;
}

int DotOf(double device) {
  if (std::isnan(device)) return static_cast<int>(-kFarOutside);
  return static_cast<int>(std::floor(std::clamp(device, -kFarOutside, kFarOutside) + kDotEdgeTolerance));
}

} // namespace

PrintTarget PrintTargetForPath(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".pdf") return PrintTarget::kPdf;
  if (extension == ".svg") return PrintTarget::kSvg;
  if (extension == ".ps") return PrintTarget::kPostScript;
  if (extension == ".png") return PrintTarget::kPng;
  throw Error("cannot print to " + Quoted(path) + ": the name must end in .pdf, .svg, .ps or .png");
}

struct PrinterSurface::Impl {
  struct Pending {
    bool any = false;
    Colour colour = 0;
  };

  PrintTarget target;
  std::filesystem::path path;
  bool raster;
  double dpi;
  double page_width_twips, page_height_twips;

  std::vector<std::uint8_t> bytes; // what the document surface wrote so far
  cairo_surface_t* page = nullptr;
  cairo_t* cr = nullptr;
  cairo_surface_t* scratch = nullptr; // measuring, in device pixels
  cairo_t* measure = nullptr;
  cairo_font_options_t* options = nullptr;
  bool finished = false;
  int pages = 1;

  PageUnits units{dpi, dpi};
  Colour back_colour = 0xFFFFFF;
  Colour fore_colour = 0;
  FontRef font = Font::CreateDefault();
  TurnedFontTable turned_fonts;
  Pending pending;
  // The last box of the path, not yet in it: the next may extend it.
  struct HeldBox {
    bool any = false;
    double x = 0, y = 0, width = 0, height = 0;
  } held;

  // A PDF is drawn by our writer, and what is drawn is kept as the calls cairo's writer would
  // have had, so that a drawing ours does not take (a font it cannot embed, a line, a painted
  // page) is drawn by cairo's at the end, the same as ever.
  struct Drawn {
    enum class Kind : std::uint8_t { kFill, kPaint, kLine, kText, kPage } kind;
    Colour colour = 0;
    std::size_t first = 0, count = 0;      // boxes of a fill, glyphs of a text
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // a line's ends; a text's place and turn (cos, sin)
    cairo_font_face_t* face = nullptr;
    double em = 0;
  };
  bool keep = false;    // the drawing is kept (a PDF)
  bool own_pdf = false; // and our writer can still draw all of it
  std::unique_ptr<PdfDocument> document;
  cairo_surface_t* text_page = nullptr; // glyphs placed as on cairo's page, nothing drawn
  cairo_t* text_cr = nullptr;
  std::vector<Drawn> drawn;
  std::vector<HeldBox> drawn_boxes;
  std::vector<std::u16string> drawn_texts;
  std::vector<PdfBox> fill_path; // the fill in progress, for our writer
  double page_width_points = 0, page_height_points = 0;
  PageSetup setup;
  std::size_t fill_first = 0;
  double path_left = INFINITY, path_top = INFINITY, path_right = -INFINITY, path_bottom = -INFINITY;

  Impl(PrintTarget t, std::filesystem::path p, const PageSetup& setup)
      : target(t), path(std::move(p)), raster(t == PrintTarget::kPng),
        dpi(setup.dots_per_inch == 0 ? (raster ? kRasterDotsPerInch : kVectorDotsPerInch)
                                     : setup.dots_per_inch) {
    if (!(dpi >= kLowestDotsPerInch && dpi <= kHighestDotsPerInch))
      throw Error("cannot print to " + Quoted(path) + ": a resolution of " + Number(dpi) +
                  " dots per inch (it must be at least " + Number(kLowestDotsPerInch) + " and at most " +
                  Number(kHighestDotsPerInch) + ")");
    const auto side_fits = [](double mm) {
      return mm >= kSmallestPageMillimetres && mm <= kLargestPageMillimetres;
    };
    if (!side_fits(setup.width_mm) || !side_fits(setup.height_mm))
      throw Error("cannot print to " + Quoted(path) + ": a page of " + Number(setup.width_mm) + " x " +
                  Number(setup.height_mm) + " mm (each side must be at least " +
                  Number(kSmallestPageMillimetres) + " and at most " + Number(kLargestPageMillimetres) +
                  " mm)");
    page_width_twips = setup.width_mm / kMillimetresPerInch * kTwipsPerInch;
    page_height_twips = setup.height_mm / kMillimetresPerInch * kTwipsPerInch;
    try {
      Open(setup);
    } catch (...) {
      Close(); // the destructor of a half-made object does not run
      throw;
    }
  }

  ~Impl() { Close(); }

  void Close() {
    DropSetTexts();
    if (text_cr) cairo_destroy(text_cr), text_cr = nullptr;
    if (text_page) cairo_surface_destroy(text_page), text_page = nullptr;
    if (cr) cairo_destroy(cr), cr = nullptr;
    if (page) cairo_surface_destroy(page), page = nullptr;
    if (measure) cairo_destroy(measure), measure = nullptr;
    if (scratch) cairo_surface_destroy(scratch), scratch = nullptr;
    if (options) cairo_font_options_destroy(options), options = nullptr;
  }

  void Open(const PageSetup& page_setup) {
    setup = page_setup;
    const double width_points = setup.width_mm / kMillimetresPerInch * kPointsPerInch;
    const double height_points = setup.height_mm / kMillimetresPerInch * kPointsPerInch;
    page_width_points = width_points, page_height_points = height_points;
    keep = target == PrintTarget::kPdf && !setup.cairo_pdf;
    if (keep) {
      own_pdf = true;
      document = std::make_unique<PdfDocument>(width_points, height_points);
      text_page = cairo_pdf_surface_create_for_stream(Discard, nullptr, width_points, height_points);
      if (cairo_surface_status(text_page) != CAIRO_STATUS_SUCCESS)
        throw Error("cannot print to " + Quoted(path) + ": " +
                    cairo_status_to_string(cairo_surface_status(text_page)));
      text_cr = cairo_create(text_page);
      cairo_scale(text_cr, kPointsPerInch / dpi, kPointsPerInch / dpi);
      OpenMeasure();
      return;
    }
    OpenPage();
  }

  // cairo's page, from the start or, for a kept drawing, at the end.
  void OpenPage() {
    const double width_points = page_width_points, height_points = page_height_points;
    switch (target) {
    case PrintTarget::kPdf:
      page = cairo_pdf_surface_create_for_stream(AppendBytes, &bytes, width_points, height_points);
      break;
    case PrintTarget::kSvg:
      page = cairo_svg_surface_create_for_stream(AppendBytes, &bytes, width_points, height_points);
      // The page's extent in points, labelled as such: this cairo writes the number in points
      // whatever unit it is told to label it with.
      cairo_svg_surface_set_document_unit(page, CAIRO_SVG_UNIT_PT);
      break;
    case PrintTarget::kPostScript:
      page = cairo_ps_surface_create_for_stream(AppendBytes, &bytes, width_points, height_points);
      break;
    case PrintTarget::kPng: {
      const double width_dots = std::round(setup.width_mm / kMillimetresPerInch * dpi);
      const double height_dots = std::round(setup.height_mm / kMillimetresPerInch * dpi);
      if (!(width_dots >= 1 && height_dots >= 1))
        throw Error("cannot print to " + Quoted(path) + ": a page of " + Number(width_dots) + " x " +
                    Number(height_dots) + " dots is less than one dot");
      if (width_dots > kLongestRasterSide || height_dots > kLongestRasterSide ||
          width_dots * height_dots > kLargestRasterDots)
        throw Error("cannot print to " + Quoted(path) + ": a page of " + Number(width_dots) + " x " +
                    Number(height_dots) + " dots (" + Number(std::ceil(width_dots * height_dots * 4 / 1e6)) +
                    " MB) is beyond the limit of " + Number(kLargestRasterDots / 1e6) + " million dots (" +
                    Number(kLargestRasterDots * 4 / 1e6) + " MB) and " + Number(kLongestRasterSide) +
                    " dots a side");
      page = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width_dots),
                                        static_cast<int>(height_dots));
      break;
    }
    }
    if (cairo_surface_status(page) != CAIRO_STATUS_SUCCESS)
      throw Error("cannot print to " + Quoted(path) + ": " +
                  cairo_status_to_string(cairo_surface_status(page)));
    cr = cairo_create(page);
    if (raster) {
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
    } else {
      cairo_scale(cr, kPointsPerInch / dpi, kPointsPerInch / dpi);
    }
    if (!measure) OpenMeasure();
    Check();
  }

  void OpenMeasure() {
    scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    measure = cairo_create(scratch);
    options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, raster ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    Check();
  }

  void Check() const {
    const cairo_status_t status = cr ? cairo_status(cr) : CAIRO_STATUS_SUCCESS;
    if (status != CAIRO_STATUS_SUCCESS)
      throw Error("printing to " + Quoted(path) + " failed: " + cairo_status_to_string(status));
  }

  void RequireOpen() const {
    if (finished) throw Error("the printer page of " + Quoted(path) + " is finished");
  }

  void Flush() {
    if (!pending.any) return;
    EmitHeldBox();
    pending.any = false;
    if (keep) {
      Drawn fill{Drawn::Kind::kFill, pending.colour};
      fill.first = fill_first, fill.count = drawn_boxes.size() - fill_first;
      drawn.push_back(fill);
      fill_first = drawn_boxes.size();
      if (own_pdf) {
        if (!PathInsidePage())
          LeaveToCairo();
        else
          document->Fill(pending.colour, fill_path.data(), fill_path.size());
      }
      fill_path.clear();
      path_left = path_top = INFINITY, path_right = path_bottom = -INFINITY;
      return;
    }
    FillPath(pending.colour);
  }

  // cairo's writer draws the document at the end; ours lets go of what it held.
  void LeaveToCairo() {
    own_pdf = false;
    document.reset();
  }

  void FillPath(Colour colour) {
    SetSourceColour(cr, colour);
    cairo_fill(cr);
    Check();
  }

  void EmitHeldBox() {
    if (!held.any) return;
    held.any = false;
    if (keep) {
      drawn_boxes.push_back(held);
      if (own_pdf) KeepBox(held);
      return;
    }
    cairo_rectangle(cr, held.x, held.y, held.width, held.height);
  }

  // The box as cairo's path would hold it: its corner, then its sides as distances, each at
  // 1/256 point.
  void KeepBox(const HeldBox& box) {
    const double scale = kPointsPerInch / dpi;
    const double x = box.x * scale, y = box.y * scale;
    const double width = box.width * scale, height = box.height * scale;
    if (!(std::fabs(x) < kOwnPathLimit && std::fabs(y) < kOwnPathLimit && width < kOwnPathLimit &&
          height < kOwnPathLimit)) {
      LeaveToCairo();
      return;
    }
    const PdfBox fixed{FixedOf(x), FixedOf(y), FixedOf(width), FixedOf(height)};
    // cairo drops a side of no length, which ours would not.
    if (fixed.width <= 0 || fixed.height <= 0) {
      LeaveToCairo();
      return;
    }
    fill_path.push_back(fixed);
    path_left = std::min(path_left, x), path_top = std::min(path_top, y);
    path_right = std::max(path_right, x + width), path_bottom = std::max(path_bottom, y + height);
  }

  // cairo's writer leaves out a fill wholly off the page; ours draws only fills that reach well
  // into it, and leaves the rest to cairo's.
  bool PathInsidePage() const {
    return path_right > kInsidePage && path_bottom > kInsidePage &&
           path_left < page_width_points - kInsidePage && path_top < page_height_points - kInsidePage;
  }

  void Box(double x1, double y1, double x2, double y2, Colour colour) {
    RequireOpen();
    const double left = units.DeviceX(std::min(x1, x2)), right = units.DeviceX(std::max(x1, x2));
    const double top = units.DeviceY(std::min(y1, y2)), bottom = units.DeviceY(std::max(y1, y2));
    if (std::isnan(left + right + top + bottom)) return; // a box nowhere
    if (pending.any && pending.colour != colour) Flush();
    HeldBox box;
    if (raster) {
      const int dot_left = DotOf(left), dot_top = DotOf(top);
      box = {true, static_cast<double>(dot_left), static_cast<double>(dot_top),
             static_cast<double>(DotOf(right) - dot_left + 1),
             static_cast<double>(DotOf(bottom) - dot_top + 1)};
    } else {
      const double near_x = Bounded(left), near_y = Bounded(top);
      box = {true, near_x, near_y, Bounded(right) - near_x + 1, Bounded(bottom) - near_y + 1};
    }
    // A bar is drawn a module at a time; the modules that meet become one box, which fills the
    // same area with a quarter of the numbers in the document.
    if (held.any && box.y == held.y && box.height == held.height &&
        std::abs(box.x - (held.x + held.width)) <= kMeetingDots && box.width > 0 && held.width > 0) {
      held.width = box.x + box.width - held.x;
    } else {
      EmitHeldBox();
      held = box;
    }
    pending = {true, colour};
  }

  double EmOfFont() const { return static_cast<double>(font->Size()) * dpi / kPointsPerInch; }

  // A document page draws in dots scaled to its points; a raster page and the measuring context
  // draw in dots.
  double DeviceUnitsPerDot(cairo_t* target_cr) const {
    return target_cr != measure && !raster ? kPointsPerInch / dpi : 1;
  }

  // Lengths that reach cairo: it works in 24.8 fixed point, so anything beyond its range is
  // brought to the far outside of the page, where it draws nothing (or clips) the same way.
  double Bounded(double dots) const {
    const double far = kFarOutside / DeviceUnitsPerDot(cr);
    if (std::isnan(dots)) return -far;
    return std::clamp(dots, -far, far);
  }

  void UseFont(cairo_t* target_cr, cairo_font_face_t* face, double em) const {
    cairo_set_font_face(target_cr, face);
    // The limits hold for the size cairo and FreeType see, on the device. NaN, zero and negative
    // sizes take the smallest.
    const double scale = DeviceUnitsPerDot(target_cr);
    const double smallest = kSmallestEm / scale, largest = kLargestEm / scale;
    cairo_set_font_size(target_cr, em >= smallest ? std::min(em, largest) : smallest);
    cairo_set_font_options(target_cr, options);
  }

  GlyphRendering Rendering() const { return raster ? GlyphRendering::kPaperBilevel : GlyphRendering::kPaper; }

  cairo_font_face_t* PrinterFace() const {
    return FontFace(font->Name(), font->Weight(), font->Italic(), Rendering());
  }

  std::vector<cairo_glyph_t> Glyphs(cairo_t* target_cr, std::u16string_view text, double& advance) const {
    advance = 0;
    std::vector<cairo_glyph_t> shaped;
    if (text.empty()) return shaped;
    const std::string utf8 = ToUtf8(text);
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(target_cr);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
        scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count, nullptr, nullptr, nullptr);
    if (status != CAIRO_STATUS_SUCCESS)
      throw Error("printing to " + Quoted(path) + ": cannot set text: " + cairo_status_to_string(status));
    if (count > 0) {
      cairo_text_extents_t extents;
      cairo_scaled_font_glyph_extents(scaled, glyphs, count, &extents);
      advance = extents.x_advance;
      shaped.assign(glyphs, glyphs + count);
    }
    cairo_glyph_free(glyphs);
    return shaped;
  }

  // What the printer's font measured, kept: a label's digits are measured many times over,
  // and each measure through cairo looks its font up again.
  struct FontMeasures {
    std::u16string name;
    std::int32_t weight = 0;
    bool italic = false;
    float size = 0;
    double cell = -1;
    std::unordered_map<std::u16string, double> advances;
  };
  std::vector<FontMeasures> kept_measures; // the newest last

  FontMeasures& MeasuresOfFont() {
    for (FontMeasures& kept : kept_measures)
      if (kept.size == font->Size() && kept.weight == font->Weight() && kept.italic == font->Italic() &&
          kept.name == font->Name())
        return kept;
    if (kept_measures.size() >= kKeptFonts) kept_measures.erase(kept_measures.begin());
    FontMeasures& added = kept_measures.emplace_back();
    added.name = font->Name(), added.weight = font->Weight(), added.italic = font->Italic();
    added.size = font->Size();
    return added;
  }

  // Width of the text in the printer's font, in device pixels.
  double Advance(std::u16string_view text) {
    FontMeasures& kept = MeasuresOfFont();
    const std::u16string key(text);
    if (const auto found = kept.advances.find(key); found != kept.advances.end()) return found->second;
    UseFont(measure, PrinterFace(), EmOfFont());
    double advance = 0;
    Glyphs(measure, text, advance);
    if (kept.advances.size() >= kKeptTexts) kept.advances.clear();
    kept.advances.emplace(key, advance);
    return advance;
  }

  double CellHeight() {
    FontMeasures& kept = MeasuresOfFont();
    if (kept.cell >= 0) return kept.cell;
    UseFont(measure, PrinterFace(), EmOfFont());
    cairo_font_extents_t extents;
    cairo_font_extents(measure, &extents);
    kept.cell = extents.ascent + extents.descent;
    return kept.cell;
  }

  double TurnedEm(const LogFont& log_font, cairo_font_face_t* face) {
    if (log_font.height < 0) return -static_cast<double>(log_font.height) * dpi / kLogicalPixelsPerInch;
    if (log_font.height == 0) return EmOfFont();
    // A positive height is the whole cell; find the character height that gives it.
    constexpr double kProbeEm = 100;
    UseFont(measure, face, kProbeEm);
    cairo_font_extents_t extents;
    cairo_font_extents(measure, &extents);
    const double cell = static_cast<double>(log_font.height) * dpi / kLogicalPixelsPerInch;
    const double probe_cell = extents.ascent + extents.descent;
    return probe_cell > 0 ? cell * kProbeEm / probe_cell : cell;
  }

  void PrintText(std::u16string_view text) {
    RequireOpen();
    Flush();
    cairo_font_face_t* face = nullptr;
    double em = 0;
    std::int32_t escapement = 0, weight = font->Weight();
    bool italic = font->Italic();
    if (const LogFont* turned = turned_fonts.Selected()) {
      const LogFont& log_font = *turned;
      face = FontFace(log_font.face_name, log_font.weight, log_font.italic, Rendering());
      em = TurnedEm(log_font, face);
      escapement = log_font.escapement;
      weight = log_font.weight, italic = log_font.italic;
    } else {
      face = PrinterFace();
      em = EmOfFont();
    }
    double cos_a = 1, sin_a = 0;
    TurnVector(escapement, cos_a, sin_a);
    Drawn print{Drawn::Kind::kText, fore_colour};
    print.x1 = Bounded(units.PositionDeviceX()), print.y1 = Bounded(units.PositionDeviceY());
    print.x2 = cos_a, print.y2 = sin_a;
    print.face = face, print.em = em;
    if (keep) {
      print.first = drawn_texts.size();
      drawn.push_back(print);
      drawn_texts.emplace_back(text);
      // Our writer is held to cairo's at quarter turns, all the control prints; text at other
      // angles is left to cairo's.
      if (own_pdf && escapement % kQuarterTurn != 0) LeaveToCairo();
      if (own_pdf) KeepText(print, text, weight, italic);
    } else {
      ShowText(print, text);
    }
    units.AdvanceX(Advance(text));
  }

  // Where cairo's page sets the glyphs of a text: on its context, turned and at its place.
  std::vector<cairo_glyph_t> PlaceText(cairo_t* target_cr, const Drawn& print, std::u16string_view text) {
    TurnTo(target_cr, print);
    return SetGlyphs(target_cr, print, text);
  }

  // Saves the context's state and moves it to the text's place and turn.
  static void TurnTo(cairo_t* target_cr, const Drawn& print) {
    cairo_save(target_cr);
    cairo_translate(target_cr, print.x1, print.y1);
    cairo_matrix_t turn;
    // cairo's y axis points down the page, so counter-clockwise is a negative angle.
    cairo_matrix_init(&turn, print.x2, -print.y2, print.y2, print.x2, 0, 0);
    cairo_transform(target_cr, &turn);
  }

  std::vector<cairo_glyph_t> SetGlyphs(cairo_t* target_cr, const Drawn& print, std::u16string_view text) {
    UseFont(target_cr, print.face, print.em);
    cairo_font_extents_t extents;
    cairo_font_extents(target_cr, &extents);
    double advance = 0;
    std::vector<cairo_glyph_t> glyphs = Glyphs(target_cr, text, advance);
    for (cairo_glyph_t& glyph : glyphs)
      glyph.y += extents.ascent;
    return glyphs;
  }

  void ShowText(const Drawn& print, std::u16string_view text) {
    std::vector<cairo_glyph_t> glyphs;
    try {
      glyphs = PlaceText(cr, print, text);
    } catch (...) {
      cairo_restore(cr);
      throw;
    }
    SetSourceColour(cr, print.colour);
    if (!glyphs.empty()) cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_restore(cr);
    Check();
  }

  // A text's glyphs as cairo sets them at its origin rest on the font, its size and its turn
  // alone; kept, since a sheet sets the same digits over and over.
  struct SetTexts {
    cairo_font_face_t* face = nullptr;
    double em = 0, cos_a = 1, sin_a = 0;
    bool bold = false, italic = false;
    cairo_scaled_font_t* scaled = nullptr; // referenced
    bool embeddable = false;
    std::unordered_map<std::u16string, std::vector<cairo_glyph_t>> glyphs;
  };
  std::vector<SetTexts> set_texts; // the newest last

  void DropSetTexts() {
    for (SetTexts& kept : set_texts)
      cairo_scaled_font_destroy(kept.scaled);
    set_texts.clear();
  }

  void KeepText(const Drawn& print, std::u16string_view text, std::int32_t weight, bool italic) {
    const bool bold = weight >= kMadeUpBold;
    SetTexts* kept = nullptr;
    for (SetTexts& candidate : set_texts)
      if (candidate.face == print.face && candidate.em == print.em && candidate.cos_a == print.x2 &&
          candidate.sin_a == print.y2 && candidate.bold == bold && candidate.italic == italic)
        kept = &candidate;
    TurnTo(text_cr, print);
    std::vector<cairo_glyph_t> set;
    const std::u16string key(text);
    try {
      if (kept) {
        if (const auto found = kept->glyphs.find(key); found != kept->glyphs.end())
          set = found->second;
        else
          set = SetGlyphs(text_cr, print, text);
      } else {
        set = SetGlyphs(text_cr, print, text);
        if (set_texts.size() >= kKeptFonts) {
          cairo_scaled_font_destroy(set_texts.front().scaled);
          set_texts.erase(set_texts.begin());
        }
        kept = &set_texts.emplace_back();
        kept->face = print.face, kept->em = print.em, kept->cos_a = print.x2, kept->sin_a = print.y2;
        kept->bold = bold, kept->italic = italic;
        kept->scaled = cairo_scaled_font_reference(cairo_get_scaled_font(text_cr));
        kept->embeddable = Embeddable(kept->scaled, weight, italic);
      }
    } catch (...) {
      cairo_restore(text_cr);
      throw;
    }
    if (kept->glyphs.size() >= kKeptTexts) kept->glyphs.clear();
    kept->glyphs.emplace(key, set);
    const std::vector<cairo_glyph_t>& glyphs = set;
    cairo_scaled_font_t* scaled = kept->scaled;
    std::vector<PdfGlyph> placed;
    placed.reserve(glyphs.size());
    bool inside = true;
    for (const cairo_glyph_t& glyph : glyphs) {
      double x = glyph.x, y = glyph.y;
      cairo_user_to_device(text_cr, &x, &y);
      inside = inside && x > kInsidePage && y > kInsidePage && x < page_width_points - kInsidePage &&
               y < page_height_points - kInsidePage;
      placed.push_back({glyph.index, x, y});
    }
    if (!inside || !kept->embeddable) {
      LeaveToCairo();
    } else if (!placed.empty()) {
      document->Text(print.colour, scaled, placed.data(), placed.size(), text);
    }
    cairo_restore(text_cr);
  }

  // Our writer embeds the face's own outlines; a slant or weight the rasteriser makes up is left
  // to cairo's.
  bool Embeddable(cairo_scaled_font_t* scaled, std::int32_t weight, bool italic) {
    cairo_font_face_t* face = cairo_scaled_font_get_font_face(scaled);
    if (cairo_font_face_get_type(face) != CAIRO_FONT_TYPE_FT || cairo_ft_font_face_get_synthesize(face) != 0)
      return false;
    if (!document->Embeds(scaled)) return false;
    FT_Face ft = cairo_ft_scaled_font_lock_face(scaled);
    if (!ft) return false;
    const bool bold_face = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    const bool italic_face = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    cairo_ft_scaled_font_unlock_face(scaled);
    return (weight < kMadeUpBold || bold_face) && (!italic || italic_face);
  }

  // The kept drawing through cairo's writer, call for call as it would have been drawn.
  void DrawKept() {
    OpenPage();
    for (const Drawn& item : drawn) {
      switch (item.kind) {
      case Drawn::Kind::kFill:
        for (std::size_t i = item.first; i < item.first + item.count; ++i)
          cairo_rectangle(cr, drawn_boxes[i].x, drawn_boxes[i].y, drawn_boxes[i].width,
                          drawn_boxes[i].height);
        FillPath(item.colour);
        break;
      case Drawn::Kind::kPaint:
        PaintPage(item.colour);
        break;
      case Drawn::Kind::kLine:
        StrokeLine(item.x1, item.y1, item.x2, item.y2, item.colour);
        break;
      case Drawn::Kind::kText:
        ShowText(item, drawn_texts[item.first]);
        break;
      case Drawn::Kind::kPage:
        cairo_show_page(cr);
        Check();
        break;
      }
    }
  }

  void PaintPage(Colour colour) {
    SetSourceColour(cr, colour);
    cairo_paint(cr);
    Check();
  }

  void StrokeLine(double x1, double y1, double x2, double y2, Colour colour) {
    cairo_save(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    SetSourceColour(cr, colour);
    cairo_stroke(cr);
    cairo_restore(cr);
    Check();
  }
};

PrinterSurface::PrinterSurface(PrintTarget target, std::filesystem::path path, PageSetup page)
    : impl_(std::make_unique<Impl>(target, std::move(path), page)) {}

PrinterSurface::~PrinterSurface() = default;

void PrinterSurface::NewPage() {
  impl_->RequireOpen();
  if (impl_->target == PrintTarget::kSvg || impl_->target == PrintTarget::kPng)
    throw Error("cannot start a second page in " + Quoted(impl_->path) + ": the file holds one page");
  impl_->Flush();
  if (impl_->keep) {
    impl_->drawn.push_back({Impl::Drawn::Kind::kPage});
    if (impl_->own_pdf) impl_->document->NewPage();
  } else {
    cairo_show_page(impl_->cr);
    impl_->Check();
  }
  ++impl_->pages;
  impl_->units.ReturnHome();
}

void PrinterSurface::Finish() {
  impl_->RequireOpen();
  impl_->finished = true;
  impl_->Flush();
  std::vector<std::uint8_t> file;
  if (impl_->raster) {
    cairo_surface_flush(impl_->page);
    try {
      file =
          EncodePng(reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(impl_->page)),
                    cairo_image_surface_get_width(impl_->page), cairo_image_surface_get_height(impl_->page),
                    cairo_image_surface_get_stride(impl_->page) / 4, impl_->dpi);
    } catch (const Error& error) {
      throw Error("cannot write " + Quoted(impl_->path) + ": " + error.what());
    }
  } else if (impl_->keep && impl_->own_pdf) {
    try {
      file = impl_->document->Finish();
    } catch (const Error& error) {
      throw Error("cannot write " + Quoted(impl_->path) + ": " + error.what());
    }
  } else {
    if (impl_->keep) impl_->DrawKept();
    cairo_destroy(impl_->cr);
    impl_->cr = nullptr;
    cairo_surface_finish(impl_->page);
    const cairo_status_t status = cairo_surface_status(impl_->page);
    if (status != CAIRO_STATUS_SUCCESS)
      throw Error("cannot write " + Quoted(impl_->path) + ": " + cairo_status_to_string(status));
    if (impl_->target != PrintTarget::kSvg)
      FixDocumentDate(impl_->bytes,
                      impl_->target == PrintTarget::kPdf ? DocumentKind::kPdf : DocumentKind::kPostScript);
    file.swap(impl_->bytes);
  }
  WriteWholeFile(impl_->path, file);
}

bool PrinterSurface::Finished() const {
  return impl_->finished;
}
int PrinterSurface::PageCount() const {
  return impl_->pages;
}
double PrinterSurface::DotsPerInch() const {
  return impl_->dpi;
}
PrintTarget PrinterSurface::Target() const {
  return impl_->target;
}
const std::filesystem::path& PrinterSurface::Path() const {
  return impl_->path;
}

void PrinterSurface::Clear() {
  impl_->RequireOpen();
  impl_->Flush();
  if (impl_->keep) {
    impl_->drawn.push_back({Impl::Drawn::Kind::kPaint, impl_->back_colour});
    impl_->LeaveToCairo();
  } else {
    impl_->PaintPage(impl_->back_colour);
  }
  impl_->units.ReturnHome();
}

void PrinterSurface::FillBox(double x1, double y1, double x2, double y2, Colour colour) {
  impl_->Box(x1, y1, x2, y2, colour);
}

void PrinterSurface::Line(double x1, double y1, double x2, double y2, Colour colour) {
  impl_->RequireOpen();
  impl_->Flush();
  if (std::isnan(x1 + y1 + x2 + y2)) return;
  const auto centre = [&](double device) {
    return impl_->raster ? DotOf(device) + 0.5 : impl_->Bounded(device) + 0.5;
  };
  Impl::Drawn line{Impl::Drawn::Kind::kLine, colour};
  line.x1 = centre(impl_->units.DeviceX(x1)), line.y1 = centre(impl_->units.DeviceY(y1));
  line.x2 = centre(impl_->units.DeviceX(x2)), line.y2 = centre(impl_->units.DeviceY(y2));
  if (impl_->keep) {
    impl_->drawn.push_back(line);
    impl_->LeaveToCairo();
  } else {
    impl_->StrokeLine(line.x1, line.y1, line.x2, line.y2, colour);
  }
}

double PrinterSurface::TextWidth(std::u16string_view text) {
  return impl_->units.UnitsX(impl_->Advance(text));
}
std::string PrinterSurface::TextMeasureKey() const {
  char key[96];
  std::snprintf(key, sizeof key, "printer %d %a %a", impl_->raster ? 1 : 0, impl_->dpi,
                impl_->units.TwipsPerX(impl_->units.Mode()));
  return key;
}

std::string PrinterSurface::KeptMeasureKey() {
  const std::string stamp = FaceStamp(impl_->PrinterFace());
  return stamp.empty() ? std::string() : TextMeasureKey() + " " + stamp;
}

std::optional<float> PrinterSurface::FindKeptMeasure(const std::string& key) {
  return platform::FindKeptMeasure(key);
}

void PrinterSurface::KeepMeasure(const std::string& key, float value) {
  platform::KeepMeasure(key, value);
}

double PrinterSurface::TextHeight(std::u16string_view) {
  return impl_->units.UnitsY(impl_->CellHeight());
}

double PrinterSurface::CurrentX() const {
  return impl_->units.CurrentX();
}
double PrinterSurface::CurrentY() const {
  return impl_->units.CurrentY();
}
void PrinterSurface::SetCurrentX(double x) {
  impl_->units.SetCurrentX(x);
}
void PrinterSurface::SetCurrentY(double y) {
  impl_->units.SetCurrentY(y);
}

void PrinterSurface::Print(std::u16string_view text) {
  impl_->PrintText(text);
}

FontRef PrinterSurface::GetFont() const {
  return impl_->font;
}

void PrinterSurface::SetFont(FontRef font) {
  if (!font) throw Error("the printer of " + Quoted(impl_->path) + " needs a font object");
  impl_->font = std::move(font);
}

std::int32_t PrinterSurface::ScaleMode() const {
  return impl_->units.Mode();
}
void PrinterSurface::SetScaleMode(std::int32_t unit) {
  impl_->units.SetMode(unit);
}

double PrinterSurface::ScaleWidth() const {
  return impl_->units.ExtentX(impl_->page_width_twips);
}
double PrinterSurface::ScaleHeight() const {
  return impl_->units.ExtentY(impl_->page_height_twips);
}
void PrinterSurface::SetScaleWidth(double width) {
  impl_->units.SetUserWidth(impl_->page_width_twips, width, "the printer page");
}
void PrinterSurface::SetScaleHeight(double height) {
  impl_->units.SetUserHeight(impl_->page_height_twips, height, "the printer page");
}

double PrinterSurface::ScaleX(double value, std::int32_t from_unit, std::int32_t to_unit) const {
  return impl_->units.ConvertX(value, from_unit, to_unit);
}
double PrinterSurface::ScaleY(double value, std::int32_t from_unit, std::int32_t to_unit) const {
  return impl_->units.ConvertY(value, from_unit, to_unit);
}

Colour PrinterSurface::BackColor() const {
  return impl_->back_colour;
}
void PrinterSurface::SetBackColor(Colour colour) {
  impl_->back_colour = colour;
}
Colour PrinterSurface::ForeColor() const {
  return impl_->fore_colour;
}
void PrinterSurface::SetForeColor(Colour colour) {
  impl_->fore_colour = colour;
}

Colour PrinterSurface::Point(double x, double y) const {
  if (!impl_->raster) throw Error("the document page of " + Quoted(impl_->path) + " cannot be read back");
  if (impl_->cr) impl_->Flush();
  cairo_surface_flush(impl_->page);
  const int px = DotOf(impl_->units.DeviceX(x)), py = DotOf(impl_->units.DeviceY(y));
  if (px < 0 || py < 0 || px >= cairo_image_surface_get_width(impl_->page) ||
      py >= cairo_image_surface_get_height(impl_->page))
    return -1;
  const unsigned char* row = cairo_image_surface_get_data(impl_->page) +
                             static_cast<std::ptrdiff_t>(py) * cairo_image_surface_get_stride(impl_->page);
  return RgbToHostColour(reinterpret_cast<const std::uint32_t*>(row)[px] & 0xFFFFFFu);
}

Image PrinterSurface::GetImage() const {
  if (!impl_->raster) throw Error("the document page of " + Quoted(impl_->path) + " cannot be read back");
  if (impl_->cr) impl_->Flush();
  cairo_surface_flush(impl_->page);
  Image image;
  image.width = cairo_image_surface_get_width(impl_->page);
  image.height = cairo_image_surface_get_height(impl_->page);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  const unsigned char* data = cairo_image_surface_get_data(impl_->page);
  const int stride = cairo_image_surface_get_stride(impl_->page);
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<std::size_t>(y) * image.width + x] = row[x] & 0xFFFFFFu;
  }
  return image;
}

void PrinterSurface::Refresh() {}

FontHandle PrinterSurface::CreateFontIndirect(const LogFont& font) {
  return impl_->turned_fonts.Create(font);
}

FontHandle PrinterSurface::SelectObject(FontHandle font) {
  return impl_->turned_fonts.Select(font);
}

void PrinterSurface::DeleteObject(FontHandle font) {
  impl_->turned_fonts.Delete(font);
}

std::size_t PrinterSurface::LiveFontCount() const {
  return impl_->turned_fonts.LiveCount();
}

} // namespace quorvel::platform
