#include "headless/cairo_surface.h"

#include "core/text.h"
#include "headless/cairo_support.h"
#include "headless/prefault.h"
#include "platform/colour.h"
#include "platform/error.h"
#include "platform/image_memory.h"
#include "platform/page_units.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cairo-ft.h>
#include <cairo.h>
#include <charconv>
#include <cmath>
#include <compare>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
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
// Sizes kept per surface; the least recently used goes first. The digit-font search alone passes
// a couple of hundred sizes.
constexpr std::size_t kScaledFontCacheLimit = 512;
// Glyphs of a larger box are drawn a window at a time (the part on the picture), not kept.
constexpr std::int64_t kLargestKeptGlyph = std::int64_t{1} << 16;
// Inked pixels of the glyphs kept by a thread, about 8 bytes each.
constexpr std::int64_t kKeptGlyphPixelLimit = std::int64_t{1} << 22;
// The kept text of one size at most, read at every start: the printable ASCII at a screen's
// sizes takes a few kilobytes, a size of huge glyphs is drawn by cairo each time.
constexpr std::size_t kLongestKeptSize = 16 * 1024;
// A kept glyph's pixels lie this near its origin at most (its box is at most kLargestKeptGlyph).
constexpr int kKeptCoordinate = 1 << 20;
// Widths of texts kept per size: digit groups and single characters come back build after build.
constexpr std::size_t kAdvanceCacheLimit = 256;
// cairo's image surfaces end at this many pixels a side; the picture is drawn over windows of it.
constexpr int kCairoSideLimit = 32767;
// Beyond this FreeType refuses a size, and cairo's error path loses the font it made.
constexpr double kLargestEmPixels = 4096;

int DevicePixel(double pixels) {
  return static_cast<int>(std::floor(std::clamp(pixels, -kFarOutside, kFarOutside) + kEdgeTolerance));
}

struct Glyphs {
  std::vector<cairo_glyph_t> glyphs;
  double advance = 0;
};

Glyphs Shape(cairo_scaled_font_t* font, std::u16string_view text, double x, double y) {
  Glyphs shaped;
  if (text.empty()) return shaped;
  const std::string utf8 = ToUtf8(text);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
      font, x, y, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count, nullptr, nullptr, nullptr);
  if (status != CAIRO_STATUS_SUCCESS)
    throw Error(std::string("cannot set text: ") + cairo_status_to_string(status));
  if (count > 0) {
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font, glyphs, count, &extents);
    shaped.advance = extents.x_advance;
    shaped.glyphs.assign(glyphs, glyphs + count);
  }
  cairo_glyph_free(glyphs);
  return shaped;
}

// The pixels a glyph inks, from the whole pixel of its origin, as runs along its rows in the order
// of the rows. A glyph set at the same fraction of a pixel inks the same pixels wherever it
// stands, so one rendering serves every position.
struct InkRun {
  int y, x, length;
};
struct GlyphInk {
  std::vector<InkRun> runs;
  // Runs of so many as an earlier process kept them, read when the glyph is first drawn: a
  // process draws a few of the glyphs kept.
  std::string_view unread;
  int unread_count = 0;
  std::int64_t Pixels() const {
    std::int64_t pixels = 0;
    for (const InkRun& run : runs)
      pixels += run.length;
    return pixels;
  }
};

struct GlyphKey {
  unsigned long index;
  double fraction_x, fraction_y;
  bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& key) const {
    return std::hash<unsigned long>()(key.index) ^ (std::hash<double>()(key.fraction_x) * 31) ^
           (std::hash<double>()(key.fraction_y) * 131);
  }
};

// A glyph's box with a pixel to spare, as the mask of a whole text has, from the whole pixel of
// its origin; right and bottom are past the box.
struct GlyphBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
  std::int64_t Area() const { return Empty() ? 0 : std::int64_t{right - left} * (bottom - top); }
};

GlyphBox BoxOf(cairo_scaled_font_t* font, cairo_glyph_t glyph) {
  glyph.x -= std::floor(glyph.x), glyph.y -= std::floor(glyph.y);
  cairo_text_extents_t ink;
  cairo_scaled_font_glyph_extents(font, &glyph, 1, &ink);
  if (!(ink.width > 0) || !(ink.height > 0)) return {};
  return {static_cast<int>(std::floor(glyph.x + ink.x_bearing)) - 1,
          static_cast<int>(std::floor(glyph.y + ink.y_bearing)) - 1,
          static_cast<int>(std::ceil(glyph.x + ink.x_bearing + ink.width)) + 1,
          static_cast<int>(std::ceil(glyph.y + ink.y_bearing + ink.height)) + 1};
}

// The glyph's inked pixels within the window (a part of its box): the glyph is rendered at the
// same fraction of a pixel whatever the window, so a window holds what the whole box holds there.
GlyphInk RenderGlyphInk(cairo_scaled_font_t* font, cairo_glyph_t glyph, const GlyphBox& window) {
  GlyphInk result;
  if (window.Empty()) return result;
  glyph.x -= std::floor(glyph.x), glyph.y -= std::floor(glyph.y);
  const int left = window.left, top = window.top, right = window.right, bottom = window.bottom;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, right - left, bottom - top);
  cairo_t* cr = cairo_create(mask);
  cairo_translate(cr, -left, -top);
  cairo_set_scaled_font(cr, font);
  cairo_show_glyphs(cr, &glyph, 1);
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    throw Error(std::string("cannot set text: ") + cairo_status_to_string(status));
  }
  cairo_surface_flush(mask);
  const unsigned char* alpha = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  for (int my = 0; my < bottom - top; ++my) {
    const unsigned char* row = alpha + static_cast<std::ptrdiff_t>(my) * stride;
    for (int mx = 0; mx < right - left; ++mx) {
      if (row[mx] < 128) continue;
      const int start = mx;
      while (mx + 1 < right - left && row[mx + 1] >= 128)
        ++mx;
      result.runs.push_back({my + top, start + left, mx + 1 - start});
    }
  }
  cairo_surface_destroy(mask);
  return result;
}

// A font's cell: ascent and descent in whole pixels.
void CellOf(cairo_scaled_font_t* font, double& ascent, double& descent) {
  cairo_font_extents_t extents;
  cairo_scaled_font_extents(font, &extents);
  ascent = std::round(extents.ascent);
  descent = std::round(extents.descent);
}

cairo_scaled_font_t* ScaledFont(cairo_font_face_t* face, double em_pixels, std::int32_t escapement,
                                const cairo_font_options_t* options) {
  double cos_a = 1, sin_a = 0;
  TurnVector(escapement, cos_a, sin_a);
  cairo_matrix_t font_matrix, ctm;
  cairo_matrix_init_scale(&font_matrix, em_pixels, em_pixels);
  // cairo's y axis points down, so a counter-clockwise turn on the screen is a negative angle.
  cairo_matrix_init(&ctm, cos_a, -sin_a, sin_a, cos_a, 0, 0);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &font_matrix, &ctm, options);
  if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
    cairo_scaled_font_destroy(scaled);
    throw Error("cannot scale a font to " + std::to_string(em_pixels) + " pixels");
  }
  return scaled;
}

// A character that cairo sets as one glyph of its own, the pen moved on by that glyph's advance,
// whatever stands beside it: a text of them is set from what each measured alone.
bool SetAlone(char16_t c) {
  return c >= 0x20 && (c < 0xD800 || c > 0xDFFF) && c < 0xFFFE;
}

struct CharShape {
  unsigned long index = 0;
  double advance = 0;
};

// Characters' shapes by character: the ASCII a screen's text mostly is in a table, the rest by hash.
class CharShapes {
public:
  bool empty() const { return count_ == 0; }
  const CharShape* Find(char16_t c) const {
    if (c < kTable) return has_[c] ? &table_[c] : nullptr;
    const auto found = others_.find(c);
    return found == others_.end() ? nullptr : &found->second;
  }
  void Set(char16_t c, CharShape shape) {
    if (c < kTable) {
      count_ += has_[c] ? 0 : 1;
      has_[c] = true, table_[c] = shape;
    } else {
      count_ += others_.contains(c) ? 0 : 1;
      others_[c] = shape;
    }
  }
  template <typename Use> void ForEach(Use use) const {
    for (char16_t c = 0; c < kTable; ++c)
      if (has_[c]) use(c, table_[c]);
    for (const auto& [c, shape] : others_)
      use(c, shape);
  }

private:
  static constexpr char16_t kTable = 128;
  std::array<CharShape, kTable> table_{};
  std::array<bool, kTable> has_{};
  std::unordered_map<char16_t, CharShape> others_;
  std::size_t count_ = 0;
};

// The kept text of a size: whole numbers apart by spaces, reals as the hexadecimal of their bits
// so that they come back exactly and are read quickly at every start.
class KeptReader {
public:
  explicit KeptReader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}
  bool Word(std::string_view& word) {
    Skip();
    const char* start = at_;
    while (at_ != end_ && *at_ != ' ')
      ++at_;
    word = std::string_view(start, static_cast<std::size_t>(at_ - start));
    return !word.empty();
  }
  // A real's 64 bits in at most 16 hexadecimal digits.
  bool Real(double& value) {
    Skip();
    const char* at = at_;
    std::uint64_t bits = 0;
    for (; at != end_ && at - at_ < 16; ++at) {
      const char c = *at;
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) break;
      bits = bits << 4 | static_cast<std::uint64_t>(digit);
    }
    if (at == at_ || (at != end_ && *at != ' ')) return false;
    at_ = at;
    value = std::bit_cast<double>(bits);
    return true;
  }
  // On to the next of this letter (which no number holds) or to the end; what it passed over,
  // without the spaces at its ends.
  std::string_view PassTo(char letter) {
    Skip();
    const char* start = at_;
    const void* found = std::memchr(at_, letter, static_cast<std::size_t>(end_ - at_));
    at_ = found ? static_cast<const char*>(found) : end_;
    const char* end = at_;
    while (end != start && end[-1] == ' ')
      --end;
    return std::string_view(start, static_cast<std::size_t>(end - start));
  }
  bool AtEnd() {
    Skip();
    return at_ == end_;
  }
  // A whole number in the type's range: an optional minus for a signed one, then up to 18 digits.
  template <typename T> bool Whole(T& value) {
    Skip();
    const char* at = at_;
    bool negative = false;
    if constexpr (std::is_signed_v<T>)
      if (at != end_ && *at == '-') negative = true, ++at;
    const char* digits = at;
    std::uint64_t magnitude = 0;
    for (; at != end_ && *at >= '0' && *at <= '9' && at - digits < 18; ++at)
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(*at - '0');
    if (at == digits || (at != end_ && *at != ' ')) return false;
    const auto most = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    if (magnitude > most + (negative ? 1 : 0)) return false;
    value = negative ? static_cast<T>(-static_cast<std::int64_t>(magnitude)) : static_cast<T>(magnitude);
    at_ = at;
    return true;
  }
  bool Count(int& value, int most) { return Whole(value) && value >= 0 && value <= most; }

private:
  void Skip() {
    while (at_ != end_ && *at_ == ' ')
      ++at_;
  }
  const char* at_;
  const char* end_;
};

void AppendReal(std::string& out, double value) {
  char text[24] = {' '};
  const auto end = std::to_chars(text + 1, text + sizeof text, std::bit_cast<std::uint64_t>(value), 16).ptr;
  out.append(text, end);
}

void AppendWhole(std::string& out, long long value) {
  char text[24] = {' '};
  const auto end = std::to_chars(text + 1, text + sizeof text, value).ptr;
  out.append(text, end);
}

// A font at one size and turn, with what was measured and rendered of it. Made from what an
// earlier process kept, it asks cairo only for what that lacks: a font whose every measure and
// glyph is kept never loads a glyph.
struct SizedFont {
  const FoundFace* face = nullptr;
  double em_pixels = 0;
  std::int32_t escapement = 0;
  const cairo_font_options_t* options = nullptr;
  cairo_scaled_font_t* live = nullptr;
  // Under this key in the kept answers; empty when the face's file is not known.
  std::string kept_key;
  // Printed with or its cell asked for, as against the sizes a search passes: worth keeping.
  bool drawn = false;
  // Holds what the kept answers lack.
  bool changed = false;
  std::optional<std::pair<double, double>> cell;
  CharShapes chars;
  std::unordered_map<char16_t, bool> unmeasured; // set by cairo, to be measured alone for keeping
  std::unordered_map<std::u16string, double> advances;
  std::unordered_map<GlyphKey, GlyphInk, GlyphKeyHash> glyphs;
  // What the unread runs of glyphs point into.
  std::unique_ptr<const std::string> kept_text;

  cairo_scaled_font_t* Font() {
    if (live == nullptr) live = ScaledFont(CairoFace(face), em_pixels, escapement, options);
    return live;
  }

  void Cell(double& ascent, double& descent) {
    drawn = true;
    if (!cell) {
      CellOf(Font(), ascent, descent);
      cell.emplace(ascent, descent);
      changed = !kept_key.empty();
    }
    ascent = cell->first, descent = cell->second;
  }

  // The glyphs of a text from (0, y), set from the characters kept when each is; else by cairo.
  Glyphs Shaped(std::u16string_view text, double y) {
    Glyphs shaped;
    if (text.empty()) return shaped;
    if (!chars.empty()) {
      shaped.glyphs.reserve(text.size());
      double x = 0;
      bool whole = true;
      for (const char16_t c : text) {
        const CharShape* found = chars.Find(c);
        if (found == nullptr) {
          whole = false;
          break;
        }
        shaped.glyphs.push_back({found->index, x, y});
        x += found->advance;
      }
      if (whole) {
        shaped.advance = x;
        return shaped;
      }
    }
    if (!kept_key.empty())
      for (const char16_t c : text)
        if (SetAlone(c) && !chars.Find(c)) unmeasured.emplace(c, true);
    return Shape(Font(), text, 0, y);
  }

  double Advance(std::u16string_view text) {
    const std::u16string key(text);
    if (auto found = advances.find(key); found != advances.end()) return found->second;
    if (advances.size() >= kAdvanceCacheLimit) advances.clear();
    const double advance = Shaped(text, 0).advance;
    advances.emplace(key, advance);
    return advance;
  }

  // The whole glyph's ink, kept; none for a glyph too large to keep, which is drawn a window at a
  // time.
  const GlyphInk* Ink(const cairo_glyph_t& glyph, std::int64_t& kept_pixels) {
    const GlyphKey key{glyph.index, glyph.x - std::floor(glyph.x), glyph.y - std::floor(glyph.y)};
    if (auto found = glyphs.find(key); found != glyphs.end()) {
      if (found->second.unread.empty() || ReadRuns(found->second)) return &found->second;
      glyphs.erase(found); // not readable after all: rendered as if it was never kept
    }
    const GlyphBox box = BoxOf(Font(), glyph);
    if (box.Area() > kLargestKeptGlyph) return nullptr;
    GlyphInk ink = RenderGlyphInk(Font(), glyph, box);
    kept_pixels += ink.Pixels();
    changed = changed || !kept_key.empty();
    return &glyphs.emplace(key, std::move(ink)).first->second;
  }

  static bool ReadRuns(GlyphInk& ink) {
    KeptReader in(ink.unread);
    std::vector<InkRun> runs;
    runs.reserve(static_cast<std::size_t>(ink.unread_count));
    for (int run = 0; run < ink.unread_count; ++run) {
      int y = 0, x = 0, length = 0;
      if (!in.Whole(y) || !in.Whole(x) || !in.Count(length, static_cast<int>(kLargestKeptGlyph)) ||
          std::abs(y) > kKeptCoordinate || std::abs(x) > kKeptCoordinate)
        return false;
      runs.push_back({y, x, length});
    }
    if (!in.AtEnd()) return false;
    ink.runs = std::move(runs), ink.unread = {}, ink.unread_count = 0;
    return true;
  }

  // The characters cairo set, each measured alone: one glyph and its advance, as a text of it
  // shapes.
  void MeasureAlone() {
    for (const auto& [c, unused] : unmeasured) {
      const Glyphs alone = Shape(Font(), std::u16string_view(&c, 1), 0, 0);
      // Twice over it must set as twice alone: the pen moved along the line alone.
      const std::u16string twice(2, c);
      const Glyphs pair = Shape(Font(), twice, 0, 0);
      if (alone.glyphs.size() != 1 || alone.glyphs[0].x != 0 || alone.glyphs[0].y != 0 ||
          pair.glyphs.size() != 2 || pair.glyphs[1].index != alone.glyphs[0].index ||
          pair.glyphs[1].x != alone.advance || pair.glyphs[1].y != 0 ||
          pair.advance != alone.advance + alone.advance)
        continue;
      chars.Set(c, {alone.glyphs[0].index, alone.advance});
      changed = true;
    }
    unmeasured.clear();
  }

  // "c" the cell, "h" a character's glyph and advance, "g" a glyph's ink as runs of a row.
  std::string Kept() const {
    std::string out = "2";
    if (cell) out += " c", AppendReal(out, cell->first), AppendReal(out, cell->second);
    chars.ForEach([&out](char16_t c, const CharShape& shape) {
      out += " h";
      AppendWhole(out, c), AppendWhole(out, static_cast<long long>(shape.index)),
          AppendReal(out, shape.advance);
    });
    for (const auto& [key, ink] : glyphs) {
      out += " g";
      AppendWhole(out, static_cast<long long>(key.index)), AppendReal(out, key.fraction_x);
      if (!ink.unread.empty()) {
        AppendReal(out, key.fraction_y), AppendWhole(out, ink.unread_count);
        out.append(1, ' ').append(ink.unread); // as it was read
        continue;
      }
      AppendReal(out, key.fraction_y), AppendWhole(out, static_cast<long long>(ink.runs.size()));
      for (const auto& [y, x, length] : ink.runs)
        AppendWhole(out, y), AppendWhole(out, x), AppendWhole(out, length);
    }
    return out;
  }

  // Takes what was kept, or nothing of a text it cannot read whole; a glyph's runs are read when
  // it is drawn, and one that cannot be read is then rendered again.
  bool TakeKept(std::string text) {
    auto owned = std::make_unique<const std::string>(std::move(text));
    KeptReader in(*owned);
    std::string_view word;
    if (!in.Word(word) || word != "2") return false;
    std::optional<std::pair<double, double>> kept_cell;
    CharShapes kept_chars;
    std::unordered_map<GlyphKey, GlyphInk, GlyphKeyHash> kept_glyphs;
    while (in.Word(word)) {
      if (word == "c") {
        double ascent = 0, descent = 0;
        if (!in.Real(ascent) || !in.Real(descent)) return false;
        kept_cell.emplace(ascent, descent);
      } else if (word == "h") {
        unsigned long c = 0;
        CharShape shape;
        if (!in.Whole(c) || c > 0xFFFF || !SetAlone(static_cast<char16_t>(c)) || !in.Whole(shape.index) ||
            !in.Real(shape.advance))
          return false;
        kept_chars.Set(static_cast<char16_t>(c), shape);
      } else if (word == "g") {
        GlyphKey key{};
        int count = 0;
        if (!in.Whole(key.index) || !in.Real(key.fraction_x) || !in.Real(key.fraction_y) ||
            !in.Count(count, static_cast<int>(kLargestKeptGlyph)))
          return false;
        // Its runs are numbers up to the next glyph's letter; they are read when it is drawn.
        GlyphInk ink;
        ink.unread = in.PassTo('g');
        ink.unread_count = count;
        if (ink.unread.empty() && count > 0) return false;
        kept_glyphs[key] = std::move(ink);
      } else {
        return false;
      }
    }
    cell = kept_cell, chars = std::move(kept_chars), glyphs = std::move(kept_glyphs);
    kept_text = std::move(owned);
    return true;
  }
};

// Fonts at the sizes drawn lately, for every surface of a thread: they depend on nothing but the
// face, the size and the turn, so a new surface finds them measured and rendered already.
class SizedFonts {
public:
  using Key = std::tuple<const FoundFace*, double, std::int32_t>; // faces live as long as the process

  SizedFonts() {
    options_ = cairo_font_options_create();
    cairo_font_options_set_antialias(options_, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_ON);
  }
  ~SizedFonts() {
    KeepDrawn();
    for (auto& [key, sized] : list_)
      if (sized.live) cairo_scaled_font_destroy(sized.live);
    cairo_font_options_destroy(options_);
  }
  SizedFonts(const SizedFonts&) = delete;
  SizedFonts& operator=(const SizedFonts&) = delete;

  static SizedFonts& OfThisThread() {
    thread_local SizedFonts fonts;
    return fonts;
  }

  SizedFont& Get(const FoundFace* face, double em_pixels, std::int32_t escapement) {
    const Key key{face, em_pixels, escapement};
    if (auto found = index_.find(key); found != index_.end()) {
      list_.splice(list_.begin(), list_, found->second);
      return found->second->second;
    }
    SizedFont sized;
    sized.face = face, sized.em_pixels = em_pixels, sized.escapement = escapement, sized.options = options_;
    // Upright sizes are kept; the glyphs of other turns are drawn by cairo as outlines.
    if (escapement == 0) {
      const std::string& stamp = FaceStamp(face);
      if (!stamp.empty()) {
        char size[48];
        std::snprintf(size, sizeof size, "screen bilevel %a ", em_pixels);
        sized.kept_key = size + stamp;
      }
    }
    const std::optional<std::string> kept =
        sized.kept_key.empty() ? std::nullopt : FindKeptGlyphs(sized.kept_key);
    if (!kept || !sized.TakeKept(std::move(*kept))) sized.Font();
    if (list_.size() >= kScaledFontCacheLimit) {
      if (list_.back().second.live) cairo_scaled_font_destroy(list_.back().second.live);
      index_.erase(list_.back().first);
      list_.pop_back();
    }
    list_.emplace_front(key, std::move(sized));
    index_.emplace(key, list_.begin());
    return list_.front().second;
  }

  // The glyphs kept stay within a bound of memory, whatever sizes pass.
  void Kept(std::int64_t pixels) {
    kept_pixels_ += pixels;
    if (kept_pixels_ <= kKeptGlyphPixelLimit) return;
    for (auto& [key, sized] : list_)
      sized.glyphs.clear();
    kept_pixels_ = 0;
  }

private:
  // What was drawn with sizes still held that the kept answers lack goes there when the thread
  // ends, in one write; failing costs only the next process the time.
  void KeepDrawn() {
    std::vector<std::pair<std::string, std::string>> sizes;
    for (auto& [key, sized] : list_)
      Collect(sized, sizes);
    try {
      if (!sizes.empty()) KeepGlyphs(sizes);
    } catch (...) {
    }
  }

  static void Collect(SizedFont& sized, std::vector<std::pair<std::string, std::string>>& sizes) {
    if (!sized.drawn || sized.kept_key.empty()) return;
    try {
      sized.MeasureAlone();
      if (!sized.changed) return;
      std::string kept = sized.Kept();
      if (kept.size() <= kLongestKeptSize) sizes.emplace_back(sized.kept_key, std::move(kept));
    } catch (...) {
    }
  }

  using List = std::list<std::pair<Key, SizedFont>>;
  List list_;
  std::map<Key, List::iterator> index_;
  cairo_font_options_t* options_ = nullptr;
  std::int64_t kept_pixels_ = 0;
};

// The pixels of the thread's last surface, kept for its next: a loop of new controls draws into
// memory it already holds instead of growing and trimming the heap for each picture. Up to 16 MB.
constexpr std::size_t kSparePixelLimit = std::size_t{1} << 22;
struct SparePixels {
  std::unique_ptr<std::uint32_t[]> pixels;
  std::size_t size = 0;
};
thread_local SparePixels spare_pixels;

// fresh: the memory is new to the process, not the last surface's.
std::unique_ptr<std::uint32_t[]> TakePixels(std::size_t size, std::size_t& capacity, bool& fresh) {
  fresh = false;
  if (size > 0 && spare_pixels.pixels && spare_pixels.size >= size) {
    capacity = spare_pixels.size;
    spare_pixels.size = 0;
    return std::move(spare_pixels.pixels);
  }
  capacity = size;
  fresh = true;
  return std::unique_ptr<std::uint32_t[]>(new std::uint32_t[size]);
}

void GivePixels(std::unique_ptr<std::uint32_t[]> pixels, std::size_t capacity) {
  if (pixels && capacity <= kSparePixelLimit && capacity > spare_pixels.size)
    spare_pixels = {std::move(pixels), capacity};
}

} // namespace

struct CairoSurface::Impl {
  struct TurnedFont {
    LogFont log_font;
  };

  double tppx, tppy;
  double width_twips = 0, height_twips = 0;
  // The pixels drawn on, 0x00RRGGBB in cairo's RGB24 layout, rows of width_px; none when the
  // picture asked for is larger than a picture may be.
  int width_px = 0, height_px = 0;
  int asked_width_px = 0, asked_height_px = 0;
  // Taken when a row is first drawn on, so that the extents a control passes through on its way
  // to its own take no memory; may be larger than the picture.
  std::unique_ptr<std::uint32_t[]> pixels;
  std::size_t pixels_capacity = 0;
  // The memory is new to the process: a page of it costs a fault when first written.
  bool pixels_fresh = false;
  // A row of one colour that was never drawn on holds its colour here, not in pixels, which it
  // fills when first drawn on: clearing is then a mark per row, and a box that is drawn on near
  // its top alone (the measuring box) never touches the rest of its memory. A row that repeats a
  // row above holding its own pixels (a row of bars does) holds RepeatOf that row and touches no
  // memory either; it takes its own copy when it is drawn on, and the rows repeating a row are
  // given one before that row is drawn on.
  static constexpr std::int64_t kDrawn = -1;
  std::vector<std::int64_t> row_colour;
  // The rows repeating each row.
  std::vector<int> repeaters;
  // Unshare's, kept for its memory.
  std::vector<int> moved_to;
  struct PendingBox {
    int left, top, right, bottom;
    std::uint32_t rgb;
  };
  // Rows by boxes a flush may look at: enough for every bar of a symbol at once.
  static constexpr std::int64_t kPendingWork = 1 << 16;
  std::vector<PendingBox> pending;
  int pending_top = 0, pending_bottom = -1;
  // Text waits as well, after the boxes drawn before it: a drawing that is cleared before anyone
  // reads it (the first one a control shows, say) never touches the picture's memory. Its pixels
  // wait as runs of a row from x.
  struct PendingDot {
    int x, y, length;
    std::uint32_t rgb;
  };
  struct PendingStage {
    std::vector<PendingBox> boxes;
    int top, bottom;
    std::vector<PendingDot> dots;
  };
  static constexpr std::size_t kPendingDots = 1 << 16;
  std::vector<PendingStage> stages;
  std::size_t pending_dots = 0;
  double units_per_twip_x = 1, units_per_twip_y = 1;
  // TextMeasureKey's, for this horizontal unit (the resolution is the surface's for good).
  std::string measure_key;
  std::uint64_t measure_key_unit = 0;
  std::int32_t scale_mode = kUnitTwips;
  double current_x = 0, current_y = 0;
  Colour back_colour = 0xFFFFFF;
  Colour fore_colour = 0;
  FontRef font = Font::CreateDefault();
  std::map<FontHandle, TurnedFont> turned_fonts;
  FontHandle next_handle = 1;
  FontHandle selected = 0;
  DrawingObserver* observer = nullptr;
  // The face of the surface font last asked for.
  std::u16string face_name;
  std::int32_t face_weight = -1;
  bool face_italic = false;
  const FoundFace* face = nullptr;

  Impl(double x, double y) : tppx(x), tppy(y) {
    if (!(tppx > 0) || !(tppy > 0)) throw Error("twips per pixel must be positive");
  }
  ~Impl() { GivePixels(std::move(pixels), pixels_capacity); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  double PixelsPerPoint() const { return 20.0 / tppy; } // 1440 / tppy pixels per inch, 72 points

  double DeviceX(double x) const { return x / units_per_twip_x / tppx; }
  double DeviceY(double y) const { return y / units_per_twip_y / tppy; }
  double UnitsX(double pixels) const { return pixels * tppx * units_per_twip_x; }
  double UnitsY(double pixels) const { return pixels * tppy * units_per_twip_y; }

  double TwipsPer(std::int32_t unit, double twips_per_pixel, double units_per_twip) const {
    return TwipsPerUnit(unit, twips_per_pixel, 1.0 / units_per_twip);
  }

  static SizedFont& Sized(const FoundFace* font_face, double em_pixels, std::int32_t escapement) {
    // NaN takes the smallest size.
    em_pixels = em_pixels >= kSmallestEmPixels ? std::min(em_pixels, kLargestEmPixels) : kSmallestEmPixels;
    return SizedFonts::OfThisThread().Get(font_face, em_pixels, escapement);
  }

  SizedFont& SurfaceFont() {
    if (face == nullptr || face_name != font->Name() || face_weight != font->Weight() ||
        face_italic != font->Italic()) {
      face = FindFace(font->Name(), font->Weight(), font->Italic(), GlyphRendering::kScreen);
      face_name = font->Name(), face_weight = font->Weight(), face_italic = font->Italic();
    }
    return Sized(face, font->Size() * PixelsPerPoint(), 0);
  }

  SizedFont& TurnedScaled(const LogFont& log_font, std::int32_t escapement) {
    const FoundFace* turned_face =
        FindFace(log_font.face_name, log_font.weight, log_font.italic, GlyphRendering::kScreen);
    double em = 0;
    if (log_font.height < 0) {
      em = -static_cast<double>(log_font.height);
    } else if (log_font.height == 0) {
      em = kDefaultTurnedFontPoints * PixelsPerPoint();
    } else {
      // A positive height is the whole cell; find the character height that gives it.
      constexpr double kProbeEm = 100;
      double ascent = 0, descent = 0;
      Sized(turned_face, kProbeEm, 0).Cell(ascent, descent);
      em = ascent + descent > 0 ? log_font.height * kProbeEm / (ascent + descent) : log_font.height;
    }
    return Sized(turned_face, em, escapement);
  }

  std::uint32_t* Stored(int y) const { return pixels.get() + static_cast<std::ptrdiff_t>(y) * width_px; }

  static constexpr std::int64_t RepeatOf(int source) { return -2 - std::int64_t{source}; }
  static constexpr bool Repeats(std::int64_t state) { return state < kDrawn; }
  static constexpr int SourceOf(std::int64_t state) { return static_cast<int>(-2 - state); }

  // The pixels row y shows, to be read; null for a row of one colour.
  const std::uint32_t* Shown(int y) const {
    const std::int64_t state = row_colour[y];
    if (state == kDrawn) return Stored(y);
    return Repeats(state) ? Stored(SourceOf(state)) : nullptr;
  }

  std::size_t PictureSize() const { return static_cast<std::size_t>(width_px) * height_px; }

  // The picture's memory, prefaulted when it is new and all of it is to be written now.
  void TakeMemory(bool whole = false) {
    if (pixels) return;
    pixels = TakePixels(PictureSize(), pixels_capacity, pixels_fresh);
    if (pixels_fresh && whole) PrefaultForWriting(pixels.get(), PictureSize() * sizeof(std::uint32_t));
  }

  // Rows first to last are about to be written: in memory new to the process a long run of them
  // is mapped in one call rather than a fault a page. Rows that repeat a row or hold one colour
  // are never written, so the picture is not mapped whole.
  void PrefaultRows(int first, int last) {
    const std::size_t bytes = static_cast<std::size_t>(last - first + 1) * width_px * sizeof(std::uint32_t);
    if (bytes < kPrefaultLeast) return;
    TakeMemory();
    if (pixels_fresh) PrefaultForWriting(Stored(first), bytes);
  }

  // The row to draw on, filled with its colour first if it has none of its own yet.
  std::uint32_t* Row(int y) {
    Flush();
    return OwnRow(y);
  }

  std::uint32_t* OwnRow(int y) {
    if (row_colour[y] != kDrawn || repeaters[y] != 0) OwnRows(y, y);
    return Stored(y);
  }

  // Rows top to bottom hold their own pixels, which no other row repeats: they may be written.
  void OwnRows(int top, int bottom) {
    TakeMemory();
    // From the top down a row's source still holds what it held.
    for (int y = top; y <= bottom; ++y) {
      const std::int64_t state = row_colour[y];
      if (state == kDrawn) continue;
      std::uint32_t* row = Stored(y);
      if (Repeats(state)) {
        const int source = SourceOf(state);
        std::copy(Stored(source), Stored(source) + width_px, row);
        --repeaters[source];
      } else {
        std::fill(row, row + width_px, static_cast<std::uint32_t>(state));
      }
      row_colour[y] = kDrawn;
    }
    Unshare(top, bottom);
  }

  // The rows repeating one of rows top to bottom, all below bottom, keep what they show without
  // them: the first repeating a row takes a copy of it, the others repeat that copy.
  void Unshare(int top, int bottom) {
    std::int64_t left = 0;
    for (int y = top; y <= bottom; ++y)
      left += repeaters[y];
    if (left == 0) return;
    moved_to.assign(static_cast<std::size_t>(bottom - top + 1), -1);
    for (int y = bottom + 1; y < height_px && left > 0; ++y) {
      const std::int64_t state = row_colour[y];
      if (!Repeats(state) || SourceOf(state) < top || SourceOf(state) > bottom) continue;
      --left;
      const int source = SourceOf(state);
      int& to = moved_to[static_cast<std::size_t>(source - top)];
      if (to < 0) {
        std::copy(Stored(source), Stored(source) + width_px, Stored(y));
        row_colour[y] = kDrawn;
        repeaters[y] = repeaters[source] - 1;
        to = y;
      } else {
        row_colour[y] = RepeatOf(to);
      }
    }
    for (int y = top; y <= bottom; ++y)
      repeaters[y] = 0;
  }

  // Row y is about to be given a colour or a row to repeat: it stops repeating, and what repeats
  // it keeps its pixels.
  void Release(int y) {
    const std::int64_t state = row_colour[y];
    if (Repeats(state))
      --repeaters[SourceOf(state)];
    else if (state == kDrawn)
      Unshare(y, y);
  }

  // Row y shows what row `like` shows, without pixels of its own.
  void ShowAs(int y, int like) {
    Release(y);
    std::int64_t state = row_colour[like];
    if (state == kDrawn) state = RepeatOf(like);
    if (Repeats(state)) ++repeaters[SourceOf(state)];
    row_colour[y] = state;
  }

  std::uint32_t Pixel(int x, int y) const {
    const std::uint32_t* row = Shown(y);
    return row ? row[x] : static_cast<std::uint32_t>(row_colour[y]);
  }

  void Plot(int x, int y, std::uint32_t rgb) {
    if (x < 0 || y < 0 || x >= width_px || y >= height_px) return;
    Row(y)[x] = rgb;
  }

  // Both corners included, clipped to the picture. Boxes wait to be filled row by row, all that
  // cross a row while it is at hand: a bar at a time would pass down every row once per bar.
  void FillPixels(int x1, int y1, int x2, int y2, std::uint32_t rgb) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, width_px - 1), y2 = std::min(y2, height_px - 1);
    if (x1 > x2 || y1 > y2) return;
    const int top = pending.empty() ? y1 : std::min(pending_top, y1);
    const int bottom = pending.empty() ? y2 : std::max(pending_bottom, y2);
    if (static_cast<std::int64_t>(bottom - top + 1) * static_cast<std::int64_t>(pending.size() + 1) >
        kPendingWork) {
      Flush();
      pending_top = y1, pending_bottom = y2;
    } else {
      pending_top = top, pending_bottom = bottom;
    }
    pending.push_back({x1, y1, x2, y2, rgb});
    if (observer) observer->Filled({x1, y1, x2, y2, RgbToHostColour(rgb)});
  }

  // In the order they were drawn, so that where boxes overlap the later one shows.
  // A row that starts as the one above did and is crossed by the same boxes ends as it does: it
  // repeats that row (bars make most rows such).
  void FlushBoxes(const std::vector<PendingBox>& boxes, int top, int bottom) {
    if (boxes.empty()) return;
    const auto rows = static_cast<std::size_t>(bottom - top + 1);
    // Bytes, not bits: each is read and written in loops over every row.
    std::vector<std::uint8_t> boxes_change(rows + 1);
    for (const PendingBox& box : boxes) {
      boxes_change[box.top - top] = true;
      boxes_change[box.bottom + 1 - top] = true;
    }
    // What each row started as: drawing on a row may change what the rows repeating it hold.
    const std::vector<std::int64_t> before(row_colour.begin() + top, row_colour.begin() + bottom + 1);
    std::vector<std::uint8_t> same_as_above(rows);
    for (std::size_t i = 1; i < rows; ++i)
      same_as_above[i] = !boxes_change[i] && before[i] != kDrawn && before[i] == before[i - 1];
    // Before anything is drawn, while every row holds what it started as: a repeating row that
    // may be drawn on takes its copy, one that will repeat the row above lets go of its own
    // source, and rows below that repeat a row here are given their own.
    bool repeating = false;
    for (int y = top; y <= bottom; ++y)
      repeating = repeating || Repeats(row_colour[y]);
    if (repeating) {
      for (int y = top; y <= bottom; ++y) {
        if (!Repeats(row_colour[y])) continue;
        if (same_as_above[static_cast<std::size_t>(y - top)]) {
          Release(y);
          row_colour[y] = 0; // for now: it is shown as the row above below
        } else {
          OwnRows(y, y);
        }
      }
    }
    Unshare(top, bottom);
    for (int y = top; y <= bottom; ++y) {
      if (same_as_above[static_cast<std::size_t>(y - top)]) {
        ShowAs(y, y - 1);
        continue;
      }
      for (const PendingBox& box : boxes) {
        if (y < box.top || y > box.bottom) continue;
        if (box.left == 0 && box.right == width_px - 1) {
          Release(y);
          row_colour[y] = box.rgb; // the whole row: its colour is all it holds
          continue;
        }
        std::uint32_t* row = OwnRow(y);
        std::fill(row + box.left, row + box.right + 1, box.rgb);
      }
    }
  }

  // Everything drawn, in its order: each text after the boxes before it.
  void Flush() {
    if (stages.empty() && pending.empty()) return; // a picture read pixel by pixel
    for (const PendingStage& stage : stages) {
      FlushBoxes(stage.boxes, stage.top, stage.bottom);
      OwnDotRows(stage.dots);
      for (const PendingDot& dot : stage.dots)
        std::fill_n(OwnRow(dot.y) + dot.x, dot.length, dot.rgb);
    }
    stages.clear();
    pending_dots = 0;
    FlushBoxes(pending, pending_top, pending_bottom);
    pending.clear();
  }

  // The rows a text's pixels fall on, made their own a run at a time before any is written: a
  // row at a time, each would hand what repeats it on to the next.
  void OwnDotRows(const std::vector<PendingDot>& dots) {
    if (dots.empty()) return;
    int first = dots.front().y, last = first;
    for (const PendingDot& dot : dots)
      first = std::min(first, dot.y), last = std::max(last, dot.y);
    std::vector<std::uint8_t> inked(static_cast<std::size_t>(last - first + 2));
    for (const PendingDot& dot : dots)
      inked[dot.y - first] = true;
    for (int y = first, run = 0; y <= last + 1; ++y) {
      if (inked[y - first]) {
        ++run;
      } else if (run > 0) {
        PrefaultRows(y - run, y - 1);
        OwnRows(y - run, y - 1);
        run = 0;
      }
    }
  }

  // A text's pixels follow the boxes drawn so far.
  void BeginDots() {
    if (!pending.empty() || stages.empty()) {
      stages.push_back({std::move(pending), pending_top, pending_bottom, {}});
      pending.clear();
    }
  }

  // length pixels of row y from x, those on the picture.
  void Dots(int x, int y, int length, std::uint32_t rgb) {
    if (y < 0 || y >= height_px) return;
    const int first = std::max(x, 0),
              end = static_cast<int>(std::min<std::int64_t>(std::int64_t{x} + length, width_px));
    if (first >= end) return;
    stages.back().dots.push_back({first, y, end - first, rgb});
    ++pending_dots;
  }

  // A long text waits within a bound of memory.
  void EndDots() {
    if (pending_dots > kPendingDots) Flush();
  }

  void ClearPixels() {
    pending.clear();
    stages.clear();
    pending_dots = 0;
    std::fill(row_colour.begin(), row_colour.end(), HostColourToRgb(back_colour));
    std::fill(repeaters.begin(), repeaters.end(), 0);
  }

  // Both ends included, one pixel wide.
  void PlotLine(int x1, int y1, int x2, int y2, Colour colour) {
    const std::uint32_t rgb = HostColourToRgb(colour);
    const long dx = std::labs(static_cast<long>(x2) - x1), dy = -std::labs(static_cast<long>(y2) - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    long error = dx + dy;
    for (;;) {
      if (observer && x1 >= 0 && y1 >= 0 && x1 < width_px && y1 < height_px)
        observer->Filled({x1, y1, x1, y1, colour});
      Plot(x1, y1, rgb);
      if (x1 == x2 && y1 == y2) break;
      const long twice = 2 * error;
      if (twice >= dy) error += dy, x1 += sx;
      if (twice <= dx) error += dx, y1 += sy;
    }
  }

  void PrintText(std::u16string_view text) {
    const LogFont* log_font = selected != 0 ? &turned_fonts.at(selected).log_font : nullptr;
    const std::int32_t escapement = log_font != nullptr ? log_font->escapement : 0;
    const int pixel_x = DevicePixel(DeviceX(current_x));
    const int pixel_y = DevicePixel(DeviceY(current_y));
    double advance = 0;
    SizedFont* sized = nullptr;
    if (escapement % 900 == 0) {
      sized = log_font != nullptr ? &TurnedScaled(*log_font, 0) : &SurfaceFont();
      advance = PrintQuarterTurned(*sized, text, escapement, pixel_x, pixel_y);
    } else {
      sized = &TurnedScaled(*log_font, escapement);
      advance = PrintTurned(*sized, text, escapement, pixel_x, pixel_y);
    }
    current_x += UnitsX(advance);
    if (observer) {
      DrawnText drawn{std::u16string(text),
                      log_font ? log_font->face_name : this->font->Name(),
                      log_font ? log_font->weight : this->font->Weight(),
                      log_font ? log_font->italic : this->font->Italic(),
                      0,
                      escapement,
                      pixel_x,
                      pixel_y,
                      0,
                      fore_colour};
      drawn.em_pixels = sized->em_pixels; // the font matrix's scale
      double descent = 0;
      sized->Cell(drawn.ascent, descent);
      observer->Printed(drawn);
    }
  }

  // Quarter turns move the upright glyphs' pixels, so that turned text is the very image of the
  // upright text turned about the pixel at the current position.
  double PrintQuarterTurned(SizedFont& sized, std::u16string_view text, std::int32_t escapement, int pixel_x,
                            int pixel_y) {
    double ascent = 0, descent = 0;
    sized.Cell(ascent, descent);
    const Glyphs shaped = sized.Shaped(text, ascent);
    const std::uint32_t rgb = HostColourToRgb(fore_colour);
    const int quarter = ((escapement / 900) % 4 + 4) % 4;
    if (width_px == 0 || height_px == 0) return shaped.advance;
    // The picture, from the pixel at the current position along and across the text.
    const std::int64_t w = width_px, h = height_px, px = pixel_x, py = pixel_y;
    std::int64_t a_low = -px, a_high = w - 1 - px, b_low = -py, b_high = h - 1 - py;
    if (quarter == 1) a_low = py - (h - 1), a_high = py, b_low = -px, b_high = w - 1 - px;
    if (quarter == 2) a_low = px - (w - 1), a_high = px, b_low = py - (h - 1), b_high = py;
    if (quarter == 3) a_low = -py, a_high = h - 1 - py, b_low = px - (w - 1), b_high = px;
    SizedFonts& fonts = SizedFonts::OfThisThread();
    BeginDots();
    for (const cairo_glyph_t& glyph : shaped.glyphs) {
      const int origin_x = static_cast<int>(std::floor(glyph.x)),
                origin_y = static_cast<int>(std::floor(glyph.y));
      std::int64_t kept = 0;
      const GlyphInk* whole = sized.Ink(glyph, kept);
      GlyphInk window;
      if (whole == nullptr) {
        // Only the part of a large glyph that lands on the picture is rendered.
        GlyphBox box = BoxOf(sized.Font(), glyph);
        const auto clamp = [](std::int64_t value, int low, int high) {
          return static_cast<int>(std::clamp<std::int64_t>(value, low, high));
        };
        box = {clamp(a_low - origin_x, box.left, box.right), clamp(b_low - origin_y, box.top, box.bottom),
               clamp(a_high + 1 - origin_x, box.left, box.right),
               clamp(b_high + 1 - origin_y, box.top, box.bottom)};
        window = RenderGlyphInk(sized.Font(), glyph, box);
      }
      for (const auto& [gy, gx, length] : (whole ? *whole : window).runs) {
        // From the pixel at the current position: a run along the text from a, b across it.
        const int a = origin_x + gx, b = origin_y + gy;
        if (quarter == 0) {
          Dots(pixel_x + a, pixel_y + b, length, rgb);
        } else if (quarter == 2) {
          Dots(pixel_x - (a + length - 1), pixel_y - b, length, rgb);
        } else {
          for (int i = 0; i < length; ++i)
            quarter == 1 ? Dots(pixel_x + b, pixel_y - (a + i), 1, rgb)
                         : Dots(pixel_x - b, pixel_y + a + i, 1, rgb);
        }
      }
      fonts.Kept(kept); // after the glyph's last use: it may drop the glyphs kept
    }
    EndDots();
    return shaped.advance;
  }

  // What PrintQuarterTurned would ink for each character printed alone at the origin, upright: the
  // runs of each glyph, on the device pixels that the points asked about fall on.
  std::optional<std::vector<bool>> InkAtOrigin(std::u16string_view characters, int last_x, int last_y) {
    if (selected != 0 || observer != nullptr || width_px == 0 || height_px == 0 || last_x < 0 || last_y < 0)
      return std::nullopt;
    if ((HostColourToRgb(fore_colour) & 0xFFFFFFu) != 0 || (HostColourToRgb(back_colour) & 0xFFFFFFu) == 0)
      return std::nullopt;
    std::vector<int> columns;
    for (int x = 0; x <= last_x; ++x)
      if (const int column = DevicePixel(DeviceX(x)); column >= 0 && column < width_px)
        columns.push_back(column);
    std::sort(columns.begin(), columns.end());
    // The rows asked about lie between those of the first and the last point, as the scale grows.
    const int top = DevicePixel(DeviceY(0)), bottom = DevicePixel(DeviceY(last_y));
    if (bottom < top) return std::nullopt;
    std::vector<std::uint8_t> row_inked(static_cast<std::size_t>(bottom - top) + 1);
    const int pixel_x = DevicePixel(DeviceX(0)), pixel_y = top;
    SizedFont& sized = SurfaceFont();
    double ascent = 0, descent = 0;
    sized.Cell(ascent, descent);
    SizedFonts& fonts = SizedFonts::OfThisThread();
    for (std::size_t i = 0; i < characters.size(); ++i) {
      const Glyphs shaped = sized.Shaped(characters.substr(i, 1), ascent);
      for (const cairo_glyph_t& glyph : shaped.glyphs) {
        const std::int64_t origin_x = std::int64_t{pixel_x} + static_cast<std::int64_t>(std::floor(glyph.x)),
                           origin_y = std::int64_t{pixel_y} + static_cast<std::int64_t>(std::floor(glyph.y));
        std::int64_t kept = 0;
        const GlyphInk* ink = sized.Ink(glyph, kept);
        if (ink == nullptr) {
          fonts.Kept(kept);
          return std::nullopt; // a large glyph: rendered only where it lands
        }
        for (const auto& [gy, gx, length] : ink->runs) {
          const std::int64_t y = origin_y + gy, first = origin_x + gx, last = first + length - 1;
          if (y < top || y > bottom || y >= height_px || row_inked[static_cast<std::size_t>(y - top)])
            continue;
          const auto column = std::lower_bound(columns.begin(), columns.end(), first);
          if (column != columns.end() && *column <= last) row_inked[static_cast<std::size_t>(y - top)] = 1;
        }
        fonts.Kept(kept);
      }
    }
    std::vector<bool> inked(static_cast<std::size_t>(last_y) + 1);
    for (int y = 0; y <= last_y; ++y) {
      const int row = DevicePixel(DeviceY(y));
      inked[static_cast<std::size_t>(y)] =
          row >= 0 && row < height_px && row_inked[static_cast<std::size_t>(row - top)];
    }
    return inked;
  }

  // Other angles turn the outlines: the cell's top-left goes to the corner of the current pixel
  // that the turn brings there. cairo draws on windows of the picture of at most its own limit.
  double PrintTurned(SizedFont& sized, std::u16string_view text, std::int32_t escapement, int pixel_x,
                     int pixel_y) {
    cairo_scaled_font_t* font = sized.Font();
    double ascent = 0, descent = 0;
    sized.Cell(ascent, descent);
    const Glyphs shaped = Shape(font, text, 0, ascent);
    double cos_a = 1, sin_a = 0;
    TurnVector(escapement, cos_a, sin_a);
    const double anchor_x = pixel_x + 0.5 - 0.5 * cos_a - 0.5 * sin_a;
    const double anchor_y = pixel_y + 0.5 + 0.5 * sin_a - 0.5 * cos_a;
    if (shaped.glyphs.empty() || width_px == 0 || height_px == 0) return shaped.advance;
    Flush();
    for (int top = 0; top < height_px; top += kCairoSideLimit)
      for (int left = 0; left < width_px; left += kCairoSideLimit) {
        const int width = std::min(kCairoSideLimit, width_px - left);
        const int height = std::min(kCairoSideLimit, height_px - top);
        OwnRows(top, top + height - 1); // cairo reads and writes them as one block
        cairo_surface_t* window = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(Row(top) + left), CAIRO_FORMAT_RGB24, width, height,
            width_px * static_cast<int>(sizeof(std::uint32_t)));
        cairo_t* cr = cairo_create(window);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_matrix_t turn;
        cairo_matrix_init(&turn, cos_a, -sin_a, sin_a, cos_a, anchor_x - left, anchor_y - top);
        cairo_set_matrix(cr, &turn);
        cairo_set_scaled_font(cr, font);
        SetSourceColour(cr, fore_colour);
        cairo_show_glyphs(cr, shaped.glyphs.data(), static_cast<int>(shaped.glyphs.size()));
        const cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        cairo_surface_finish(window);
        cairo_surface_destroy(window);
        if (status != CAIRO_STATUS_SUCCESS)
          throw Error(std::string("drawing failed: ") + cairo_status_to_string(status));
        // cairo may set the unused byte; the picture's pixels are 0x00RRGGBB.
        for (int y = top; y < top + height; ++y)
          for (std::uint32_t& pixel : std::span(Row(y) + left, static_cast<std::size_t>(width)))
            pixel &= 0xFFFFFFu;
      }
    return shaped.advance;
  }

  void Resize(int width, int height) {
    if (width == asked_width_px && height == asked_height_px) return;
    Flush();
    asked_width_px = width, asked_height_px = height;
    if (width > kPictureSideLimit || height > kPictureSideLimit ||
        static_cast<std::int64_t>(width) * height > kPicturePixelLimit)
      width = height = 0;
    const auto rgb = static_cast<std::int64_t>(HostColourToRgb(back_colour));
    std::vector<std::int64_t> resized_colour(static_cast<std::size_t>(height), rgb);
    std::vector<int> resized_repeaters(static_cast<std::size_t>(height));
    const int keep_width = std::min(width, width_px), keep_height = std::min(height, height_px);
    const auto kept_row = [&](int y) { return row_colour[y] != rgb; };
    bool keeps = false;
    for (int y = 0; y < keep_height && keep_width > 0 && !keeps; ++y)
      keeps = kept_row(y);
    const std::size_t size = static_cast<std::size_t>(width) * height;
    const auto take_extent = [&] {
      row_colour = std::move(resized_colour);
      repeaters = std::move(resized_repeaters);
      width_px = width, height_px = height;
      if (observer) {
        observer->Resized(width, height);
        observer->Oversized(TooLarge() ? OversizedReason() : std::string());
      }
    };
    if (!keeps) {
      // Nothing to carry over: the memory held serves if it is large enough, else it waits
      // for the first row drawn on.
      if (pixels && (pixels_capacity < size || size == 0 ||
                     (pixels_capacity > kSparePixelLimit && pixels_capacity > 2 * size))) {
        GivePixels(std::move(pixels), pixels_capacity);
        pixels.reset(), pixels_capacity = 0, pixels_fresh = false;
      }
      take_extent();
      return;
    }
    std::size_t resized_capacity = 0;
    bool fresh = false;
    std::unique_ptr<std::uint32_t[]> resized = TakePixels(size, resized_capacity, fresh);
    pixels_fresh = fresh;
    for (int y = 0; y < keep_height && keep_width > 0; ++y) {
      if (!kept_row(y)) continue;
      std::uint32_t* row = resized.get() + static_cast<std::ptrdiff_t>(y) * width;
      if (Repeats(row_colour[y])) {
        // Its source is above it and kept as well.
        resized_colour[y] = row_colour[y];
        ++resized_repeaters[SourceOf(row_colour[y])];
        continue;
      }
      if (row_colour[y] == kDrawn)
        std::copy(Stored(y), Stored(y) + keep_width, row);
      else
        std::fill(row, row + keep_width, static_cast<std::uint32_t>(row_colour[y]));
      std::fill(row + keep_width, row + width, static_cast<std::uint32_t>(rgb));
      resized_colour[y] = kDrawn;
    }
    GivePixels(std::move(pixels), pixels_capacity);
    pixels = std::move(resized), pixels_capacity = resized_capacity;
    take_extent();
  }

  bool TooLarge() const { return width_px != asked_width_px || height_px != asked_height_px; }
  std::string OversizedReason() const {
    return "a picture of " + std::to_string(asked_width_px) + " x " + std::to_string(asked_height_px) +
           " pixels is larger than allowed (" + std::to_string(kPicturePixelLimit) + " pixels in all)";
  }
};

CairoSurface::CairoSurface(double twips_per_pixel_x, double twips_per_pixel_y)
    : impl_(std::make_unique<Impl>(twips_per_pixel_x, twips_per_pixel_y)) {}

CairoSurface::~CairoSurface() = default;

void CairoSurface::SetExtent(double width_twips, double height_twips) {
  const auto pixels = [](double twips, double per_pixel) {
    return static_cast<int>(std::clamp(RoundHalfEven(twips / per_pixel), 0.0, 1e9));
  };
  impl_->Resize(pixels(width_twips, impl_->tppx), pixels(height_twips, impl_->tppy));
  impl_->width_twips = width_twips;
  impl_->height_twips = height_twips;
}

void CairoSurface::Clear() {
  impl_->ClearPixels();
  impl_->current_x = impl_->current_y = 0;
  if (impl_->observer) impl_->observer->Cleared(impl_->width_px, impl_->height_px, impl_->back_colour);
}

namespace {

// The box starts on the pixel holding its smaller corner and spans as many pixels as its corners
// lie apart, rounded, plus one: a run of bars keeps its widths also where the corners, whole
// twips, fall between pixel edges (twips per pixel that are no whole number).
void PixelSpan(double a, double b, int& first, int& last) {
  const double low = std::min(a, b), high = std::max(a, b);
  first = DevicePixel(low);
  last = DevicePixel(first + std::floor(std::min(high - low, kFarOutside) + 0.5));
}

} // namespace

void CairoSurface::FillBox(double x1, double y1, double x2, double y2, Colour colour) {
  int left = 0, right = 0, top = 0, bottom = 0;
  PixelSpan(impl_->DeviceX(x1), impl_->DeviceX(x2), left, right);
  PixelSpan(impl_->DeviceY(y1), impl_->DeviceY(y2), top, bottom);
  impl_->FillPixels(left, top, right, bottom, HostColourToRgb(colour));
}

void CairoSurface::Line(double x1, double y1, double x2, double y2, Colour colour) {
  impl_->PlotLine(DevicePixel(impl_->DeviceX(x1)), DevicePixel(impl_->DeviceY(y1)),
                  DevicePixel(impl_->DeviceX(x2)), DevicePixel(impl_->DeviceY(y2)), colour);
}

double CairoSurface::TextWidth(std::u16string_view text) {
  return impl_->UnitsX(impl_->SurfaceFont().Advance(text));
}

std::string CairoSurface::TextMeasureKey() const {
  // Widths follow the font's pixels per point and the horizontal unit alone. Asked for at every
  // build, so made again only when the unit changes.
  Impl& impl = *impl_;
  const auto unit = std::bit_cast<std::uint64_t>(impl.units_per_twip_x);
  if (impl.measure_key.empty() || impl.measure_key_unit != unit) {
    char key[96];
    std::snprintf(key, sizeof key, "screen %a %a %a", impl.tppx, impl.tppy, impl.units_per_twip_x);
    impl.measure_key = key, impl.measure_key_unit = unit;
  }
  return impl.measure_key;
}

std::string CairoSurface::KeptMeasureKey() {
  impl_->SurfaceFont();
  const std::string stamp = FaceStamp(impl_->face);
  return stamp.empty() ? std::string() : TextMeasureKey() + " " + stamp;
}

std::optional<float> CairoSurface::FindKeptMeasure(const std::string& key) {
  return platform::FindKeptMeasure(key);
}

void CairoSurface::KeepMeasure(const std::string& key, float value) {
  platform::KeepMeasure(key, value);
}

double CairoSurface::TextHeight(std::u16string_view) {
  double ascent = 0, descent = 0;
  impl_->SurfaceFont().Cell(ascent, descent);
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
  if (!font) throw Error("a surface needs a font");
  impl_->font = std::move(font);
}

std::int32_t CairoSurface::ScaleMode() const {
  return impl_->scale_mode;
}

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
  if (!(impl_->width_twips > 0) || !std::isfinite(width) || width == 0)
    throw Error("cannot scale a surface " + std::to_string(impl_->width_twips) + " twips wide to " +
                std::to_string(width) + " units");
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
  if (px < 0 || py < 0 || px >= impl_->width_px || py >= impl_->height_px) return -1;
  impl_->Flush();
  return RgbToHostColour(impl_->Pixel(px, py));
}

std::optional<std::vector<bool>> CairoSurface::InkAtOrigin(std::u16string_view characters, int last_x,
                                                           int last_y) {
  return impl_->InkAtOrigin(characters, last_x, last_y);
}

Image CairoSurface::GetImage() const {
  if (impl_->TooLarge()) throw Error(impl_->OversizedReason());
  impl_->Flush();
  Image image{impl_->width_px, impl_->height_px, TakeImageMemory()};
  // Appended row by row: a buffer zero-filled first would be written twice.
  const std::size_t size = static_cast<std::size_t>(image.width) * image.height;
  if (image.pixels.capacity() < size) {
    image.pixels.reserve(size);
    PrefaultForWriting(image.pixels.data(), size * sizeof(std::uint32_t));
  }
  for (int y = 0; y < image.height; ++y) {
    if (const std::uint32_t* row = impl_->Shown(y))
      image.pixels.insert(image.pixels.end(), row, row + image.width);
    else
      image.pixels.insert(image.pixels.end(), static_cast<std::size_t>(image.width),
                          static_cast<std::uint32_t>(impl_->row_colour[y]));
  }
  return image;
}

void CairoSurface::LendPixels(const std::function<void(const std::uint32_t* pixels, int width, int height,
                                                       std::ptrdiff_t stride)>& use) const {
  if (impl_->TooLarge()) throw Error(impl_->OversizedReason());
  impl_->TakeMemory(true); // every row is written below
  impl_->Flush();
  if (impl_->height_px > 0) impl_->OwnRows(0, impl_->height_px - 1);
  use(impl_->pixels.get(), impl_->width_px, impl_->height_px, impl_->width_px);
}

void CairoSurface::LendRows(
    const std::function<void(const std::uint32_t* const* rows, int width, int height)>& use) const {
  if (impl_->TooLarge()) throw Error(impl_->OversizedReason());
  impl_->Flush();
  const int width = impl_->width_px, height = impl_->height_px;
  std::vector<const std::uint32_t*> rows(static_cast<std::size_t>(height));
  // A row of each colour that rows hold as their colour alone.
  std::vector<std::pair<std::uint32_t, std::unique_ptr<std::uint32_t[]>>> coloured;
  for (int y = 0; y < height; ++y) {
    if ((rows[y] = impl_->Shown(y))) continue;
    const auto rgb = static_cast<std::uint32_t>(impl_->row_colour[y]);
    auto found =
        std::find_if(coloured.begin(), coloured.end(), [rgb](const auto& row) { return row.first == rgb; });
    if (found == coloured.end()) {
      coloured.emplace_back(rgb,
                            std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(width)));
      found = coloured.end() - 1;
      std::fill_n(found->second.get(), width, rgb);
    }
    rows[y] = found->second.get();
  }
  use(rows.data(), width, height);
}

void CairoSurface::Refresh() {}

FontHandle CairoSurface::CreateFontIndirect(const LogFont& font) {
  LogFont kept = font;
  if (kept.face_name.size() > 31) kept.face_name.resize(31);
  const FontHandle handle = impl_->next_handle++;
  impl_->turned_fonts.emplace(handle, Impl::TurnedFont{kept});
  return handle;
}

FontHandle CairoSurface::SelectObject(FontHandle font) {
  if (font != 0 && !impl_->turned_fonts.contains(font))
    throw Error("selecting a font that was never created: " + std::to_string(font));
  const FontHandle previous = impl_->selected;
  impl_->selected = font;
  return previous;
}

void CairoSurface::DeleteObject(FontHandle font) {
  impl_->turned_fonts.erase(font);
  if (impl_->selected == font) impl_->selected = 0;
}

void CairoSurface::SetDrawingObserver(DrawingObserver* observer) {
  impl_->observer = observer;
}

int CairoSurface::PixelWidth() const {
  return impl_->asked_width_px;
}
int CairoSurface::PixelHeight() const {
  return impl_->asked_height_px;
}
std::size_t CairoSurface::LiveFontCount() const {
  return impl_->turned_fonts.size();
}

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
  surface->Clear();
  return surface;
}

} // namespace quorvel::platform
