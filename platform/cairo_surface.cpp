/*
 * Draws boxes, lines and text without antialiasing into an in-memory cairo picture and reads its
 * pixels back. Positions come in scale units, are divided into twips and then into device pixels,
 * and are floored to a whole pixel before drawing; measurements go the other way. Text is shaped
 * with a scaled font from a cache, then either its pixels are moved by quarter turns or its
 * outlines are turned, and the current position moves on. A selected turned font takes the place
 * of the surface font for printing, but not for measuring. The picture has no pixels until an
 * extent is set.
 */
#include "platform/cairo_surface.h"

#include "platform/cairo_support.h"
#include "platform/colour.h"
#include "platform/error.h"
#include "platform/text.h"

#include <algorithm>
#include <cairo-ft.h>
#include <cairo.h>
#include <cmath>
#include <compare>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <map>
#include <mutex>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

namespace quorvel::platform {

namespace {

// A coordinate on a pixel's edge belongs to that pixel even after a rounding error of the
// unit conversions.
constexpr double kEdgeTolerance = 1e-7;
// Anything this far outside the picture is clipped anyway; it keeps the integers in range.
constexpr double kFarOutside = 1e8;
// What a LOGFONT height of 0 asks for: the font mapper's default size.
constexpr double kDefaultTurnedFontPoints = 12;
// cairo and FreeType refuse a zero size; this is far below one device pixel.
constexpr double kSmallestEmPixels = 1.0 / 64;
constexpr double kLargestEmPixels = 4096;
// A full cache is emptied whole, so a font returned by Scaled may be destroyed by the next call of
// Scaled: use it before asking for another.
constexpr std::size_t kScaledFontCacheLimit = 256;

// Floors rather than truncates, so -0.5 is pixel -1 and not pixel 0. The tolerance lifts
// 14.99999999 to pixel 15. Clamping comes before the cast because converting a double outside
// int's range is undefined.
int DevicePixel(double pixels) {
  return static_cast<int>(std::floor(std::clamp(pixels, -kFarOutside, kFarOutside) + kEdgeTolerance));
}

// Positions and advance are in pixels along the unturned baseline, even for a turned font, because
// the turn sits in the font's device matrix.
struct Glyphs {
  std::vector<cairo_glyph_t> glyphs;
  double advance = 0;
};

// Lays the text out with its first glyph's origin at (x, y), so y is the baseline and not the top
// of the cell. Empty text gives no glyphs and an advance of 0.
Glyphs Shape(cairo_scaled_font_t* font, std::u16string_view text, double x, double y) {
  Glyphs shaped;
  if (text.empty()) return shaped;
  const std::string utf8 = ToUtf8(text);
  // A null array makes cairo allocate one, which is copied below and has to go back through
  // cairo_glyph_free.
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
      font, x, y, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count, nullptr, nullptr, nullptr);
  if (status != CAIRO_STATUS_SUCCESS)
    throw Error(std::string("cannot set text: ") + cairo_status_to_string(status));
  if (count > 0) {
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font, glyphs, count, &extents);
    // The advance includes trailing spaces, which the ink rectangle leaves out.
    shaped.advance = extents.x_advance;
    shaped.glyphs.assign(glyphs, glyphs + count);
  }
  cairo_glyph_free(glyphs);
  return shaped;
}

} // namespace

struct CairoSurface::Impl {
  struct TurnedFont {
    LogFont log_font;
  };
  using ScaledKey = std::tuple<cairo_font_face_t*, double, std::int32_t>;

  // Twips per device pixel on each axis. The constructor lets only positive values in, so the
  // conversions can divide by them.
  double tppx, tppy;
  // Kept as the caller gave them, not rounded to pixels, so that the scale is worked out from the
  // exact extent.
  double width_twips = 0, height_twips = 0;
  int width_px = 0, height_px = 0;
  cairo_surface_t* picture = nullptr;
  // Scale units in one twip. A scale width of 100 over 3000 twips makes this 1/30, so one unit is
  // 30 twips.
  double units_per_twip_x = 1, units_per_twip_y = 1;
  std::int32_t scale_mode = kUnitTwips;
  // In scale units. A change of scale leaves these numbers alone, so the same numbers may then
  // name another pixel.
  double current_x = 0, current_y = 0;
  Colour back_colour = 0xFFFFFF;
  Colour fore_colour = 0;
  FontRef font = Font::CreateDefault();
  std::map<FontHandle, TurnedFont> turned_fonts;
  // Starts at 1 because 0 stands for no turned font. It only counts up, so a deleted handle is not
  // given out again.
  FontHandle next_handle = 1;
  FontHandle selected = 0;
  // Owns one reference to each font. A cairo scaled font holds its face, so a face pointer used as
  // a key stays valid as long as its entry.
  std::map<ScaledKey, cairo_scaled_font_t*> scaled_fonts;
  cairo_font_options_t* options = nullptr;

  Impl(double x, double y) : tppx(x), tppy(y) {
    // Written as negated comparisons so that NaN is refused too.
    if (!(tppx > 0) || !(tppy > 0)) throw Error("twips per pixel must be positive");
    options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    // Metric hinting rounds glyph advances to whole pixels, in keeping with the unsmoothed glyphs.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    // An empty picture instead of a null pointer lets drawing and reading work before the first
    // SetExtent.
    picture = NewPicture(0, 0);
  }

  ~Impl() {
    DropScaledFonts();
    cairo_font_options_destroy(options);
    cairo_surface_destroy(picture);
  }

  static cairo_surface_t* NewPicture(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // On failure cairo returns a surface in an error state, not null, and that surface still has
    // to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      throw Error("cannot create a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels");
    }
    return surface;
  }

  void DropScaledFonts() {
    for (auto& [key, font] : scaled_fonts)
      cairo_scaled_font_destroy(font);
    scaled_fonts.clear();
  }

  double PixelsPerPoint() const { return 20.0 / tppy; } // 1440 / tppy pixels per inch, 72 points

  // Scale units to twips to pixels: with 1 unit per twip and 15 twips per pixel, 300 becomes 20.
  // UnitsX is the exact inverse, apart from rounding.
  double DeviceX(double x) const { return x / units_per_twip_x / tppx; }
  double DeviceY(double y) const { return y / units_per_twip_y / tppy; }
  double UnitsX(double pixels) const { return pixels * tppx * units_per_twip_x; }
  double UnitsY(double pixels) const { return pixels * tppy * units_per_twip_y; }

  // Twips in one of the given unit. Only the user unit depends on the current scale and only
  // pixels on the resolution, which is why both are passed in for the axis concerned.
  double TwipsPer(std::int32_t unit, double twips_per_pixel, double units_per_twip) const {
    if (unit == kUnitUser) return 1.0 / units_per_twip;
    if (unit == kUnitPixels) return twips_per_pixel;
    return TwipsPerRealUnit(unit);
  }

  // Returns a font the cache owns; callers must not destroy it. The size is brought into range
  // before the key is built, since a NaN in the key would break the map's ordering.
  cairo_scaled_font_t* Scaled(cairo_font_face_t* face, double em_pixels, std::int32_t escapement) {
    // NaN takes the smallest size; beyond the largest, FreeType refuses and cairo's error path
    // loses the font it made.
    em_pixels = em_pixels >= kSmallestEmPixels ? std::min(em_pixels, kLargestEmPixels) : kSmallestEmPixels;
    const ScaledKey key{face, em_pixels, escapement};
    if (auto found = scaled_fonts.find(key); found != scaled_fonts.end()) return found->second;
    if (scaled_fonts.size() >= kScaledFontCacheLimit) DropScaledFonts();
    double cos_a = 1, sin_a = 0;
    TurnVector(escapement, cos_a, sin_a);
    cairo_matrix_t font_matrix, ctm;
    // Only the size goes into the font matrix. The turn goes into the device matrix, which keeps
    // glyph positions and advances in upright coordinates.
    cairo_matrix_init_scale(&font_matrix, em_pixels, em_pixels);
    // cairo's y axis points down, so a counter-clockwise turn on the screen is a negative angle.
    cairo_matrix_init(&ctm, cos_a, -sin_a, sin_a, cos_a, 0, 0);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &font_matrix, &ctm, options);
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) {
      cairo_scaled_font_destroy(font);
      throw Error("cannot scale a font to " + std::to_string(em_pixels) + " pixels");
    }
    scaled_fonts.emplace(key, font);
    return font;
  }

  // Looks the font up on each call, so SetFont has no cache to clear. At 15 twips per pixel, 8.25
  // points become 8.25 * 20 / 15 = 11 pixels.
  cairo_scaled_font_t* SurfaceFont() {
    return Scaled(FontFace(font->Name(), font->Weight(), font->Italic(), GlyphRendering::kScreen),
                  font->Size() * PixelsPerPoint(), 0);
  }

  // A font's cell: ascent and descent in whole pixels.
  static void CellOf(cairo_scaled_font_t* font, double& ascent, double& descent) {
    // Each part is rounded by itself: 10.4 and 2.4 give a cell of 10 + 2 = 12 pixels, not the 13
    // that rounding their sum would give.
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(font, &extents);
    ascent = std::round(extents.ascent);
    descent = std::round(extents.descent);
  }

  // The sign of the height selects its meaning: negative is the character height in pixels, zero
  // the default size, positive the height of the whole cell.
  cairo_scaled_font_t* TurnedScaled(const LogFont& log_font, std::int32_t escapement) {
    cairo_font_face_t* face =
        FontFace(log_font.face_name, log_font.weight, log_font.italic, GlyphRendering::kScreen);
    double em = 0;
    if (log_font.height < 0) {
      em = -static_cast<double>(log_font.height);
    } else if (log_font.height == 0) {
      em = kDefaultTurnedFontPoints * PixelsPerPoint();
    } else {
      // A positive height is the whole cell; find the character height that gives it.
      constexpr double kProbeEm = 100;
      double ascent = 0, descent = 0;
      CellOf(Scaled(face, kProbeEm, 0), ascent, descent);
      // If the probe's cell is 91 + 21 = 112 pixels at an em of 100, a height of 28 needs an em of
      // 28 * 100 / 112 = 25. A font with an empty cell takes the height itself, which avoids
      // dividing by zero.
      em = ascent + descent > 0 ? log_font.height * kProbeEm / (ascent + descent) : log_font.height;
    }
    return Scaled(face, em, escapement);
  }

  // Each drawing gets a fresh context, so no matrix or source carries over to the next. Pass it to
  // Finish, which destroys it.
  cairo_t* Context() {
    cairo_t* cr = cairo_create(picture);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    return cr;
  }

  void Finish(cairo_t* cr) {
    // A cairo context keeps its first error and ignores later drawing, so one check at the end
    // covers the whole sequence. It must be read before the context is destroyed.
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS)
      throw Error(std::string("drawing failed: ") + cairo_status_to_string(status));
  }

  // Both corners are included and may come in either order.
  void FillPixels(int x1, int y1, int x2, int y2, Colour colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Cuts the box to one pixel beyond the picture, so the width plus one cannot overflow. On a
    // picture 10 wide, -100 to 5 becomes -1 to 5, and cairo clips column -1. A box from 20 to 30
    // becomes 20 to 10 and is dropped by the next test.
    x1 = std::max(x1, -1), y1 = std::max(y1, -1);
    x2 = std::min(x2, width_px), y2 = std::min(y2, height_px);
    if (x1 > x2 || y1 > y2) return;
    cairo_t* cr = Context();
    SetSourceColour(cr, colour);
    cairo_rectangle(cr, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
    cairo_fill(cr);
    Finish(cr);
  }

  // The stride is in bytes, so the row is found on the byte pointer before the cast. Callers check
  // y themselves and flush the picture before touching pixels.
  std::uint32_t* Row(int y) const {
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(picture) +
                                            static_cast<std::ptrdiff_t>(y) *
                                                cairo_image_surface_get_stride(picture));
  }

  // Both ends included, one pixel wide.
  void PlotLine(int x1, int y1, int x2, int y2, Colour colour) {
    // Pixels are written behind cairo's back: flush first so that its pending drawing lands, and
    // mark the picture dirty afterwards so that it notices the change.
    cairo_surface_flush(picture);
    const std::uint32_t rgb = HostColourToRgb(colour);
    const long dx = std::labs(static_cast<long>(x2) - x1), dy = -std::labs(static_cast<long>(y2) - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    // Integer line stepping with dy held negative. From (0,0) to (3,1) the error starts at 3 - 1 =
    // 2 and the pixels are (0,0), (1,0), (2,1) and (3,1).
    long error = dx + dy;
    for (;;) {
      // Pixels outside the picture are stepped over but not written, so clipping does not shift
      // the steps of the visible part.
      if (x1 >= 0 && y1 >= 0 && x1 < width_px && y1 < height_px) Row(y1)[x1] = rgb;
      // Tested after plotting, so a line whose ends coincide still sets one pixel.
      if (x1 == x2 && y1 == y2) break;
      // Taken once for both tests: the first changes the error, and a diagonal step needs both to
      // judge the same value.
      const long twice = 2 * error;
      if (twice >= dy) error += dy, x1 += sx;
      if (twice <= dx) error += dx, y1 += sy;
    }
    cairo_surface_mark_dirty(picture);
  }

  // Prints with the top left of the cell at the current position. Only the horizontal position
  // moves on, by the length along the baseline, whatever the angle.
  void PrintText(std::u16string_view text) {
    // The lookup cannot miss: SelectObject takes only known handles, and DeleteObject clears the
    // selection of the font it removes.
    const LogFont* log_font = selected != 0 ? &turned_fonts.at(selected).log_font : nullptr;
    const std::int32_t escapement = log_font != nullptr ? log_font->escapement : 0;
    const int pixel_x = DevicePixel(DeviceX(current_x));
    const int pixel_y = DevicePixel(DeviceY(current_y));
    double advance = 0;
    // Angles are in tenths of a degree, so 900 is a quarter turn. Without a selected font the
    // angle is 0 and this branch is taken, so the other one may dereference log_font.
    if (escapement % 900 == 0) {
      cairo_scaled_font_t* font = log_font != nullptr ? TurnedScaled(*log_font, 0) : SurfaceFont();
      advance = PrintQuarterTurned(font, text, escapement, pixel_x, pixel_y);
    } else {
      advance = PrintTurned(TurnedScaled(*log_font, escapement), text, escapement, pixel_x, pixel_y);
    }
    current_x += UnitsX(advance);
  }

  // Quarter turns move the upright glyphs' pixels, so that turned text is the very image of the
  // upright text turned about the pixel at the current position.
  double PrintQuarterTurned(cairo_scaled_font_t* font, std::u16string_view text, std::int32_t escapement,
                            int pixel_x, int pixel_y) {
    double ascent = 0, descent = 0;
    CellOf(font, ascent, descent);
    // A baseline at y = ascent puts the top of the cell at y = 0, the point the turn goes about.
    const Glyphs shaped = Shape(font, text, 0, ascent);
    if (shaped.glyphs.empty()) return shaped.advance;
    cairo_text_extents_t ink;
    cairo_scaled_font_glyph_extents(font, shaped.glyphs.data(), static_cast<int>(shaped.glyphs.size()), &ink);
    // The mask holds the cell and any ink outside it, with a pixel to spare.
    const int left = static_cast<int>(std::floor(std::min(0.0, ink.x_bearing))) - 1;
    // The bearing is measured from the first glyph's origin, which lies at y = ascent, hence the
    // sum.
    const int top = static_cast<int>(std::floor(std::min(0.0, ascent + ink.y_bearing))) - 1;
    const int right = static_cast<int>(std::ceil(std::max(shaped.advance, ink.x_bearing + ink.width))) + 1;
    const int bottom =
        static_cast<int>(std::ceil(std::max(ascent + descent, ascent + ink.y_bearing + ink.height))) + 1;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, right - left, bottom - top);
    cairo_t* cr = cairo_create(mask);
    // Moves the mask's own corner to (left, top), so ink left of or above the cell is kept; the
    // loop below adds the offsets back.
    cairo_translate(cr, -left, -top);
    cairo_set_scaled_font(cr, font);
    cairo_show_glyphs(cr, shaped.glyphs.data(), static_cast<int>(shaped.glyphs.size()));
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(mask);
      throw Error(std::string("cannot set text: ") + cairo_status_to_string(status));
    }
    cairo_surface_flush(mask);
    cairo_surface_flush(picture);
    const std::uint32_t rgb = HostColourToRgb(fore_colour);
    const unsigned char* alpha = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    // Brings any multiple of 900 into 0 to 3, negative ones too: -900 gives -1, then 3, and 4500
    // gives 5, then 1.
    const int quarter = ((escapement / 900) % 4 + 4) % 4;
    for (int my = 0; my < bottom - top; ++my) {
      for (int mx = 0; mx < right - left; ++mx) {
        if (alpha[static_cast<std::ptrdiff_t>(my) * stride + mx] < 128) continue;
        const int a = mx + left, b = my + top; // from the pixel at the current position
        int x = pixel_x + a, y = pixel_y + b;
        // Counter-clockwise with y pointing down: ink 5 right and 2 down of the position goes to 2
        // right and 5 up.
        if (quarter == 1) x = pixel_x + b, y = pixel_y - a;
        if (quarter == 2) x = pixel_x - a, y = pixel_y - b;
        if (quarter == 3) x = pixel_x - b, y = pixel_y + a;
        if (x >= 0 && y >= 0 && x < width_px && y < height_px) Row(y)[x] = rgb;
      }
    }
    cairo_surface_mark_dirty(picture);
    cairo_surface_destroy(mask);
    return shaped.advance;
  }

  // Other angles turn the outlines: the cell's top-left goes to the corner of the current pixel
  // that the turn brings there.
  double PrintTurned(cairo_scaled_font_t* font, std::u16string_view text, std::int32_t escapement,
                     int pixel_x, int pixel_y) {
    double ascent = 0, descent = 0;
    CellOf(font, ascent, descent);
    const Glyphs shaped = Shape(font, text, 0, ascent);
    double cos_a = 1, sin_a = 0;
    TurnVector(escapement, cos_a, sin_a);
    // The pixel's centre plus its top-left corner offset (-0.5, -0.5) after the turn. At 450, sine
    // and cosine are about 0.707, so the anchor is about (pixel_x - 0.207, pixel_y + 0.5).
    const double anchor_x = pixel_x + 0.5 - 0.5 * cos_a - 0.5 * sin_a;
    const double anchor_y = pixel_y + 0.5 + 0.5 * sin_a - 0.5 * cos_a;
    if (!shaped.glyphs.empty()) {
      cairo_t* cr = Context();
      cairo_matrix_t turn;
      // Must be the same turn that Scaled gave the font: cairo expects the context's matrix to
      // match the scaled font's, apart from the translation.
      cairo_matrix_init(&turn, cos_a, -sin_a, sin_a, cos_a, anchor_x, anchor_y);
      cairo_set_matrix(cr, &turn);
      cairo_set_scaled_font(cr, font);
      SetSourceColour(cr, fore_colour);
      cairo_show_glyphs(cr, shaped.glyphs.data(), static_cast<int>(shaped.glyphs.size()));
      Finish(cr);
    }
    return shaped.advance;
  }

  void Resize(int width, int height) {
    if (width == width_px && height == height_px) return;
    // Made before the old picture is touched, so a size that cairo refuses throws and leaves the
    // surface as it was.
    cairo_surface_t* resized = NewPicture(width, height);
    cairo_t* cr = cairo_create(resized);
    SetSourceColour(cr, back_colour);
    cairo_paint(cr);
    // The old picture is laid at the top left. Beyond its edges the source is transparent, so
    // newly gained area keeps the background colour.
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(picture);
    picture = resized;
    width_px = width;
    height_px = height;
  }
};

CairoSurface::CairoSurface(double twips_per_pixel_x, double twips_per_pixel_y)
    : impl_(std::make_unique<Impl>(twips_per_pixel_x, twips_per_pixel_y)) {}

CairoSurface::~CairoSurface() = default;

// Negative sizes become 0 pixels. The twips are stored only after the resize has succeeded. The
// units per twip stay, so doubling the width also doubles ScaleWidth.
void CairoSurface::SetExtent(double width_twips, double height_twips) {
  const auto pixels = [](double twips, double per_pixel) {
    return static_cast<int>(std::clamp(RoundHalfEven(twips / per_pixel), 0.0, 1e5));
  };
  impl_->Resize(pixels(width_twips, impl_->tppx), pixels(height_twips, impl_->tppy));
  impl_->width_twips = width_twips;
  impl_->height_twips = height_twips;
}

void CairoSurface::Clear() {
  cairo_t* cr = impl_->Context();
  SetSourceColour(cr, impl_->back_colour);
  cairo_paint(cr);
  impl_->Finish(cr);
  impl_->current_x = impl_->current_y = 0;
}

namespace {

// The box starts on the pixel holding its smaller corner and spans as many pixels as its corners
// lie apart, rounded, plus one: a run of bars keeps its widths also where the corners, whole
// twips, fall between pixel edges (twips per pixel that are no whole number).
void PixelSpan(double a, double b, int& first, int& last) {
  // Corners at 0.6 and 3.2 pixels give 0 to 3, and the same box moved to 1.1 and 3.7 gives 1 to 4.
  // Both are four pixels wide, where flooring each corner would give four and then three.
  const double low = std::min(a, b), high = std::max(a, b);
  first = DevicePixel(low);
  last = DevicePixel(first + std::floor(std::min(high - low, kFarOutside) + 0.5));
}

} // namespace

void CairoSurface::FillBox(double x1, double y1, double x2, double y2, Colour colour) {
  int left = 0, right = 0, top = 0, bottom = 0;
  PixelSpan(impl_->DeviceX(x1), impl_->DeviceX(x2), left, right);
  PixelSpan(impl_->DeviceY(y1), impl_->DeviceY(y2), top, bottom);
  impl_->FillPixels(left, top, right, bottom, colour);
}

// Each end is floored to its own pixel, without the width rounding that FillBox does.
void CairoSurface::Line(double x1, double y1, double x2, double y2, Colour colour) {
  impl_->PlotLine(DevicePixel(impl_->DeviceX(x1)), DevicePixel(impl_->DeviceY(y1)),
                  DevicePixel(impl_->DeviceX(x2)), DevicePixel(impl_->DeviceY(y2)), colour);
}

// Measures with the surface font even while a turned font is selected.
double CairoSurface::TextWidth(std::u16string_view text) {
  return impl_->UnitsX(Shape(impl_->SurfaceFont(), text, 0, 0).advance);
}

// The height of one cell of the surface font; the text, line breaks included, has no influence.
double CairoSurface::TextHeight(std::u16string_view) {
  double ascent = 0, descent = 0;
  Impl::CellOf(impl_->SurfaceFont(), ascent, descent);
  return impl_->UnitsY(ascent + descent);
}

double CairoSurface::CurrentX() const {
  return impl_->current_x;
}
double CairoSurface::CurrentY() const {
  return impl_->current_y;
}
void CairoSurface::SetCurrentX(double x) {
  impl_->current_x = x;
}
void CairoSurface::SetCurrentY(double y) {
  impl_->current_y = y;
}

void CairoSurface::Print(std::u16string_view text) {
  impl_->PrintText(text);
}

FontRef CairoSurface::GetFont() const {
  return impl_->font;
}

void CairoSurface::SetFont(FontRef font) {
  // Refused here because SurfaceFont dereferences the font without a check.
  if (!font) throw Error("a surface needs a font");
  impl_->font = std::move(font);
}

std::int32_t CairoSurface::ScaleMode() const {
  return impl_->scale_mode;
}

// The user unit keeps the factors now in force and changes only the mode. Any other unit resets
// both axes, and both factors are computed before either is stored.
void CairoSurface::SetScaleMode(std::int32_t unit) {
  if (unit == kUnitUser) {
    impl_->scale_mode = kUnitUser;
    return;
  }
  const double twips_x = impl_->TwipsPer(unit, impl_->tppx, 1);
  const double twips_y = impl_->TwipsPer(unit, impl_->tppy, 1);
  impl_->units_per_twip_x = 1.0 / twips_x;
  impl_->units_per_twip_y = 1.0 / twips_y;
  impl_->scale_mode = unit;
}

double CairoSurface::ScaleWidth() const {
  return impl_->width_twips * impl_->units_per_twip_x;
}
double CairoSurface::ScaleHeight() const {
  return impl_->height_twips * impl_->units_per_twip_y;
}

void CairoSurface::SetScaleWidth(double width) {
  // Without a positive extent there is nothing to divide by, and a width of zero would make
  // DeviceX divide by zero. A negative width is accepted and reverses the axis.
  if (!(impl_->width_twips > 0) || !std::isfinite(width) || width == 0)
    throw Error("cannot scale a surface " + std::to_string(impl_->width_twips) + " twips wide to " +
                std::to_string(width) + " units");
  // Changes this axis only, so the horizontal and vertical units can differ.
  impl_->units_per_twip_x = width / impl_->width_twips;
  impl_->scale_mode = kUnitUser;
}

void CairoSurface::SetScaleHeight(double height) {
  if (!(impl_->height_twips > 0) || !std::isfinite(height) || height == 0)
    throw Error("cannot scale a surface " + std::to_string(impl_->height_twips) + " twips high to " +
                std::to_string(height) + " units");
  impl_->units_per_twip_y = height / impl_->height_twips;
  impl_->scale_mode = kUnitUser;
}

// Converts a length through twips: 10 pixels of 15 twips, in user units of 30 twips, are 10 * 15 /
// 30 = 5.
double CairoSurface::ScaleX(double value, std::int32_t from_unit, std::int32_t to_unit) const {
  return value * impl_->TwipsPer(from_unit, impl_->tppx, impl_->units_per_twip_x) /
         impl_->TwipsPer(to_unit, impl_->tppx, impl_->units_per_twip_x);
}

double CairoSurface::ScaleY(double value, std::int32_t from_unit, std::int32_t to_unit) const {
  return value * impl_->TwipsPer(from_unit, impl_->tppy, impl_->units_per_twip_y) /
         impl_->TwipsPer(to_unit, impl_->tppy, impl_->units_per_twip_y);
}

Colour CairoSurface::BackColor() const {
  return impl_->back_colour;
}
void CairoSurface::SetBackColor(Colour colour) {
  impl_->back_colour = colour;
}
Colour CairoSurface::ForeColor() const {
  return impl_->fore_colour;
}
void CairoSurface::SetForeColor(Colour colour) {
  impl_->fore_colour = colour;
}

Colour CairoSurface::Point(double x, double y) const {
  const int px = DevicePixel(impl_->DeviceX(x));
  const int py = DevicePixel(impl_->DeviceY(y));
  // -1 marks a position outside the picture.
  if (px < 0 || py < 0 || px >= impl_->width_px || py >= impl_->height_px) return -1;
  cairo_surface_flush(impl_->picture);
  // The top byte of an RGB24 pixel is undefined in cairo and has to be masked off.
  return RgbToHostColour(impl_->Row(py)[px] & 0xFFFFFFu);
}

Image CairoSurface::GetImage() const {
  cairo_surface_flush(impl_->picture);
  Image image;
  image.width = impl_->width_px;
  image.height = impl_->height_px;
  // The rows are packed without cairo's stride padding. One factor is widened first so that the
  // product is not computed in int.
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* row = impl_->Row(y);
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<std::size_t>(y) * image.width + x] = row[x] & 0xFFFFFFu;
  }
  return image;
}

void CairoSurface::Refresh() {
  cairo_surface_flush(impl_->picture);
}

FontHandle CairoSurface::CreateFontIndirect(const LogFont& font) {
  LogFont kept = font;
  // A LOGFONT face name has room for 31 characters and a terminator.
  if (kept.face_name.size() > 31) kept.face_name.resize(31);
  const FontHandle handle = impl_->next_handle++;
  impl_->turned_fonts.emplace(handle, Impl::TurnedFont{kept});
  return handle;
}

// Returns the handle selected before, so that the caller can put it back; 0 returns to the surface
// font.
FontHandle CairoSurface::SelectObject(FontHandle font) {
  if (font != 0 && !impl_->turned_fonts.contains(font))
    throw Error("selecting a font that was never created: " + std::to_string(font));
  const FontHandle previous = impl_->selected;
  impl_->selected = font;
  return previous;
}

// An unknown handle is ignored. Deleting the selected font falls back to the surface font. Scaled
// fonts stay cached, as they are keyed by face and not by handle.
void CairoSurface::DeleteObject(FontHandle font) {
  impl_->turned_fonts.erase(font);
  if (impl_->selected == font) impl_->selected = 0;
}

int CairoSurface::PixelWidth() const {
  return impl_->width_px;
}
int CairoSurface::PixelHeight() const {
  return impl_->height_px;
}
std::size_t CairoSurface::LiveFontCount() const {
  return impl_->turned_fonts.size();
}

// The surface has no pixels yet; the caller sets its extent.
std::unique_ptr<CairoSurface> CreateControlSurface(double twips_per_pixel_x, double twips_per_pixel_y) {
  auto surface = std::make_unique<CairoSurface>(twips_per_pixel_x, twips_per_pixel_y);
  surface->SetBackColor(0xFFFFFF);
  surface->SetForeColor(0);
  surface->SetFont(Font::CreateDefault());
  return surface;
}

std::unique_ptr<CairoSurface> CreateMeasuringBox(double twips_per_pixel_x, double twips_per_pixel_y) {
  constexpr double kBoxTwips = 5000;
  auto surface = std::make_unique<CairoSurface>(twips_per_pixel_x, twips_per_pixel_y);
  surface->SetExtent(kBoxTwips, kBoxTwips);
  surface->SetBackColor(0xFFFFFF);
  surface->SetForeColor(0);
  surface->SetFont(std::make_shared<Font>(u"MS Sans Serif", 8.25f));
  // Comes after the colours, since it paints the picture with the background colour then in force.
  surface->Clear();
  return surface;
}

} // namespace quorvel::platform
