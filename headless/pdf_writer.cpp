/*
 * Gathers filled boxes and glyph runs page by page and turns them into one PDF held in memory,
 * with the TrueType fonts embedded as subsets. Drawing calls append to the last page; starting a
 * new page hands the ended one to a writer thread, which formats it into operators and deflates
 * it. Finish ends the last page, shares the unwritten ones among several threads, and joins them
 * before it chooses the subsets and writes the numbered objects, the cross-reference table and the
 * trailer. The page counters are shared under a mutex, while the writers read just the metrics and
 * index of a font, which stay fixed once it is registered.
 */
#include "headless/pdf_writer.h"

#include "headless/cairo_support.h"
#include "platform/colour.h"
#include "platform/error.h"

#include <algorithm>
#include <atomic>
#include <cairo-ft.h>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <ft2build.h>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <zlib.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace quorvel::platform {

namespace {

// Page streams are mostly numbers that repeat; the fastest level keeps most of what the default
// level gains at a third of its time.
constexpr int kDeflateLevel = 1;
// Pages formatted and compressed at once; a page is about a millisecond of work.
constexpr unsigned kMostThreads = 8;
// Finish asks for one thread for each four pages left, rounded up: 9 pages ask for 3.
constexpr std::size_t kPagesPerThread = 4;
// Where cairo leaves the text position as it is (text space units, the em), and beyond what
// distance along the line it moves the line instead of shifting the glyph.
constexpr double kSameLine = 0.001;
constexpr double kFarAlongLine = 10;
// cairo shifts a glyph only by at least this many thousandths of an em.
constexpr long kLeastShift = 3;
// A move of the line this small is none.
constexpr double kMatrixTolerance = 1e-6;

// Numbers as cairo's writer prints them, so that a reader parses the same values.
void AppendTrimmed(std::string& out, const char* text, int length) {
  // Zeros are cut only behind a decimal point, so "100" stays whole while "1.500000" becomes "1.5"
  // and "2.000000" becomes "2".
  if (std::memchr(text, '.', static_cast<std::size_t>(length))) {
    while (length > 0 && text[length - 1] == '0')
      --length;
    if (length > 0 && text[length - 1] == '.') --length;
  }
  // A tiny negative such as "-0.000000" has been cut to "-0" by now, and is written as plain zero.
  if (length == 2 && text[0] == '-' && text[1] == '0') text = "0", length = 1;
  out.append(text, static_cast<std::size_t>(length));
}

// A path coordinate: 1/256 point to three decimals, halves to even, as printf rounds the exact
// value.
void AppendFixed(std::string& out, std::int32_t fixed) {
  const bool negative = fixed < 0;
  // Widened before the sign is turned, since the lowest 32-bit value has no positive counterpart
  // in 32 bits.
  const std::int64_t magnitude = negative ? -static_cast<std::int64_t>(fixed) : fixed;
  // Thousandths are fixed * 1000 / 256, which is fixed * 125 / 32, so whole numbers hold the exact
  // value and the remainder shows a half exactly.
  const std::int64_t scaled = magnitude * 125; // thousandths times 32
  std::int64_t thousandths = scaled / 32;
  const std::int64_t rest = scaled % 32;
  // A remainder of 16 is the half. Fixed 16 (0.0625) gives 62 rest 16 and stays 0.062, as 62 is
  // even; fixed 48 (0.1875) gives 187 rest 16 and goes up to 0.188.
  if (rest > 16 || (rest == 16 && (thousandths & 1))) ++thousandths;
  char text[32];
  // The digits are set from the end of the buffer backwards, fraction first, so nothing has to be
  // reversed.
  char* end = text + sizeof text;
  char* p = end;
  std::int64_t whole = thousandths / 1000;
  int fraction = static_cast<int>(thousandths % 1000);
  if (fraction) {
    int digits = 3;
    // Trailing zeros go, but leading ones are kept through the digit count: 500 becomes ".5",
    // while 8 keeps three digits and becomes ".008".
    while (fraction % 10 == 0)
      fraction /= 10, --digits;
    for (int i = 0; i < digits; ++i)
      *--p = static_cast<char>('0' + fraction % 10), fraction /= 10;
    *--p = '.';
  }
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole);
  if (negative && thousandths) *--p = '-';
  out.append(p, static_cast<std::size_t>(end - p));
}

// Any other real: six decimals, and six significant ones below 0.1.
void AppendReal(std::string& out, double value) {
  char text[64];
  int length = 0;
  if (value == 0) {
    out += '0';
    return;
  }
  if (std::fabs(value) >= 0.1) {
    length = std::snprintf(text, sizeof text, "%f", value);
  } else {
    // A first print with 18 decimals serves to count the zeros behind the point. 0.00123 has two,
    // so it is printed again with 8 decimals and trimmed back to 0.00123.
    length = std::snprintf(text, sizeof text, "%.18f", value);
    const char* p = text + (text[0] == '-' ? 1 : 0);
    while (*p >= '0' && *p <= '9')
      ++p;
    if (*p == '.') ++p;
    int zeros = 0;
    // The terminating null ends this loop when every decimal is zero.
    while (*p++ == '0')
      ++zeros;
    // With twelve or more zeros the 18-decimal text stands as it is, and a value too small for it
    // trims down to 0.
    if (zeros + 6 < 18) length = std::snprintf(text, sizeof text, "%.*f", zeros + 6, value);
  }
  AppendTrimmed(out, text, length);
}

void AppendInt(std::string& out, long long value) {
  char text[24];
  const int length = std::snprintf(text, sizeof text, "%lld", value);
  out.append(text, static_cast<std::size_t>(length));
}

// The fill colour, each channel scaled from 0..255 to 0..1. The state a0 named here must be in the
// page resources; Finish defines it there as fully opaque.
void AppendColour(std::string& out, Colour colour) {
  const std::uint32_t rgb = HostColourToRgb(colour);
  AppendReal(out, ((rgb >> 16) & 0xFF) / 255.0);
  out += ' ';
  AppendReal(out, ((rgb >> 8) & 0xFF) / 255.0);
  out += ' ';
  AppendReal(out, (rgb & 0xFF) / 255.0);
  out += " rg /a0 gs\n";
}

// TrueType numbers are big-endian. Reading past the end gives zero, so a short or missing table
// yields zeros and no access out of range.
std::uint16_t Read16(const std::string& data, std::size_t at) {
  if (at + 2 > data.size()) return 0;
  return static_cast<std::uint16_t>((static_cast<unsigned char>(data[at]) << 8) |
                                    static_cast<unsigned char>(data[at + 1]));
}

std::uint32_t Read32(const std::string& data, std::size_t at) {
  return (static_cast<std::uint32_t>(Read16(data, at)) << 16) | Read16(data, at + 2);
}

// Has no range check of its own: both bytes must exist already.
void Put16(std::string& data, std::size_t at, std::uint32_t value) {
  data[at] = static_cast<char>((value >> 8) & 0xFF);
  data[at + 1] = static_cast<char>(value & 0xFF);
}

void Append16(std::string& data, std::uint32_t value) {
  data += static_cast<char>((value >> 8) & 0xFF);
  data += static_cast<char>(value & 0xFF);
}

void Append32(std::string& data, std::uint32_t value) {
  Append16(data, value >> 16);
  Append16(data, value & 0xFFFF);
}

// The TrueType checksum: big-endian 32-bit words added with wraparound, a short tail filled up
// with zeros. The bytes 00 00 00 01 02 give 1 + 0x02000000 = 0x02000001.
std::uint32_t TableSum(const std::string& table) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < table.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t j = 0; j < 4; ++j)
      word = (word << 8) | (i + j < table.size() ? static_cast<unsigned char>(table[i + j]) : 0u);
    sum += word;
  }
  return sum;
}

std::string Deflated(std::string_view data) {
  // The bound is the largest size the output can take, so the buffer suffices; compress2 then puts
  // the real size in its place, and the string is cut to that.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), kDeflateLevel) != Z_OK)
    throw Error("cannot compress a PDF stream");
  out.resize(size);
  return out;
}

// A font as embedded: the face's TrueType tables, and the glyphs the document uses.
struct EmbeddedFont {
  cairo_font_face_t* face = nullptr;
  std::map<std::uint32_t, std::string> tables; // by tag
  int units_per_em = 1000;
  // How many glyphs have a full entry in hmtx; the glyphs after them share the last advance.
  int long_metrics = 0;
  int glyph_count = 0;
  // Whether loca holds 4-byte offsets or 2-byte ones that count in units of two bytes.
  bool long_offsets = false;
  std::string name = "Font";
  // Text adds to this while pages are drawn, and MakeSubset reads it once drawing is over.
  std::set<unsigned long> used;
  // The first character seen for a glyph, from which Finish makes the map that lets a reader copy
  // and search text.
  std::map<unsigned long, char32_t> characters;
  int index = 0; // of the document's fonts, its name in the pages
  // Filled at the end: the glyphs embedded, those used and the parts of composites.
  std::vector<unsigned long> subset;

  // A missing table comes back as an empty string that outlives the call, so callers may keep the
  // reference and read zeros from it.
  const std::string& Table(std::uint32_t tag) const {
    static const std::string none;
    const auto found = tables.find(tag);
    return found == tables.end() ? none : found->second;
  }

  int Advance(unsigned long glyph) const {
    const std::string& hmtx = Table(TTAG_hmtx);
    // An hmtx entry is four bytes with the advance first. With 3 full entries, glyph 10 takes
    // entry 2 and reads at byte 8.
    const std::size_t index =
        std::min<std::size_t>(glyph, static_cast<std::size_t>(std::max(long_metrics, 1) - 1));
    return Read16(hmtx, index * 4);
  }

  // The width a reader advances by, in thousandths of an em, cut as cairo's writer cuts it.
  long Width(unsigned long glyph) const {
    // Cut, not rounded: an advance of 1366 in an em of 2048 is 666.99 and gives 666.
    return static_cast<long>(static_cast<double>(Advance(glyph)) / units_per_em * 1000);
  }

  // The byte range of a glyph's outline in glyf, found from its loca entry and the one after. An
  // empty glyph, or a range that runs backwards or past the table, gives an empty range.
  std::pair<std::size_t, std::size_t> GlyphData(unsigned long glyph) const {
    const std::string& loca = Table(TTAG_loca);
    std::size_t start = 0, end = 0;
    if (long_offsets) {
      start = Read32(loca, glyph * 4), end = Read32(loca, glyph * 4 + 4);
    } else {
      start = Read16(loca, glyph * 2) * 2u, end = Read16(loca, glyph * 2 + 2) * 2u;
    }
    const std::size_t size = Table(TTAG_glyf).size();
    if (end < start || end > size) return {0, 0};
    return {start, end};
  }

  // The glyphs a composite glyph is made of.
  void Components(unsigned long glyph, std::vector<unsigned long>& found) const {
    const auto [start, end] = GlyphData(glyph);
    const std::string& glyf = Table(TTAG_glyf);
    // A negative contour count marks a composite glyph. Anything shorter than the ten-byte header,
    // an empty glyph included, has no parts.
    if (end - start < 10 || static_cast<std::int16_t>(Read16(glyf, start)) >= 0) return;
    std::size_t at = start + 10;
    while (at + 4 <= end) {
      const std::uint16_t flags = Read16(glyf, at);
      found.push_back(Read16(glyf, at + 2));
      // Each part is a flag word, a glyph number, two offsets of a word or a byte each, and
      // perhaps a scale of 2, 4 or 8 bytes. Flags 0x0029 mean word offsets, one scale and another
      // part to come, so the step is 4 + 4 + 2 = 10 bytes.
      at += 4 + ((flags & 0x0001) ? 4 : 2);
      if (flags & 0x0008)
        at += 2;
      else if (flags & 0x0040)
        at += 4;
      else if (flags & 0x0080)
        at += 8;
      if (!(flags & 0x0020)) break;
    }
  }

  void MakeSubset() {
    // Glyph 0 stands for a missing character and is in the subset whether used or not.
    std::set<unsigned long> all = {0};
    std::vector<unsigned long> pending(used.begin(), used.end());
    while (!pending.empty()) {
      const unsigned long glyph = pending.back();
      pending.pop_back();
      // Numbers the font does not have are dropped. A glyph already in the set is not opened
      // again, which also ends the loop for composites that refer to each other.
      if (glyph >= static_cast<unsigned long>(glyph_count) || !all.insert(glyph).second) continue;
      Components(glyph, pending);
    }
    // The set hands its glyphs over in rising order, which SubsetFile and the width array in
    // Finish both depend on.
    subset.assign(all.begin(), all.end());
  }

  // The subset as a TrueType file of its own: the outlines of the glyphs embedded, under their
  // own numbers (the pages name glyphs as the face does, so a page is written as soon as it
  // ends), every other glyph empty; the metrics and the hinting programs kept.
  std::string SubsetFile() const {
    std::string glyf, loca;
    const std::string& source = Table(TTAG_glyf);
    std::size_t next = 0;
    for (unsigned long glyph = 0; glyph < static_cast<unsigned long>(glyph_count); ++glyph) {
      // Each glyph gets an offset, embedded or not; two equal offsets in a row mean an empty
      // glyph. With glyphs 0 and 3 embedded and 24 bytes for glyph 0, loca begins 0, 24, 24, 24.
      Append32(loca, static_cast<std::uint32_t>(glyf.size()));
      if (next < subset.size() && subset[next] == glyph) {
        ++next;
        const auto [start, end] = GlyphData(glyph);
        glyf.append(source, start, end - start);
        // Outlines are padded to four bytes: 22 bytes become 24.
        glyf.resize((glyf.size() + 3) & ~std::size_t{3}, '\0');
      }
    }
    // One offset more than there are glyphs, so that the last glyph has an end.
    Append32(loca, static_cast<std::uint32_t>(glyf.size()));
    std::string head = Table(TTAG_head);
    Put16(head, 50, 1); // long offsets
    // The file's checksum adjustment has to be zero while the sums are taken; the real value goes
    // in at the end.
    head.replace(8, 4, std::string(4, '\0'));
    const std::string& hhea = Table(TTAG_hhea);
    const std::string& hmtx = Table(TTAG_hmtx);
    const std::string& maxp = Table(TTAG_maxp);

    // The map keeps the tables sorted by tag, the order a TrueType directory needs.
    std::map<std::uint32_t, const std::string*> out = {{TTAG_glyf, &glyf}, {TTAG_head, &head},
                                                       {TTAG_hhea, &hhea}, {TTAG_hmtx, &hmtx},
                                                       {TTAG_loca, &loca}, {TTAG_maxp, &maxp}};
    // The hinting tables are optional, so they go in only when the face has them.
    for (const std::uint32_t tag : {TTAG_cvt, TTAG_fpgm, TTAG_prep})
      if (!Table(tag).empty()) out[tag] = &Table(tag);
    std::string file;
    const auto count = static_cast<std::uint32_t>(out.size());
    std::uint32_t power = 1, log2 = 0;
    // The directory header wants the largest power of two within the table count. Nine tables give
    // power 8 and log2 3, so the fields are 128, 3 and 144 - 128 = 16.
    while (power * 2 <= count)
      power *= 2, ++log2;
    Append32(file, 0x00010000);
    Append16(file, count);
    Append16(file, power * 16);
    Append16(file, log2);
    Append16(file, count * 16 - power * 16);
    // Offsets count from the start of the file: a 12-byte header and 16 bytes for each table come
    // first.
    std::size_t offset = 12 + 16 * out.size();
    std::string body;
    for (const auto& [tag, table] : out) {
      Append32(file, tag);
      Append32(file, TableSum(*table));
      Append32(file, static_cast<std::uint32_t>(offset + body.size()));
      // The length is the table's true one; the padding added below is not counted, but it keeps
      // the next table on a four-byte boundary.
      Append32(file, static_cast<std::uint32_t>(table->size()));
      body += *table;
      body.resize((body.size() + 3) & ~std::size_t{3}, '\0');
    }
    file += body;
    // Chosen so that the finished file sums to 0xB1B0AFBA. The field is one aligned word that was
    // zero until now, so filling it adds exactly this value to the sum.
    const std::uint32_t adjustment = 0xB1B0AFBAu - TableSum(file);
    // A directory record is tag, checksum, offset and length, so the place of head is read 8 bytes
    // into its record.
    const std::size_t head_at =
        Read32(file, 12 + 16 * static_cast<std::size_t>(std::distance(out.begin(), out.find(TTAG_head))) + 8);
    std::string word;
    Append32(word, adjustment);
    file.replace(head_at + 8, 4, word);
    return file;
  }
};

// Takes the first usable record with name id 6, the PostScript name, and falls back to "Font" when
// there is none.
std::string PostScriptName(const std::string& name_table) {
  const std::size_t count = Read16(name_table, 2), strings = Read16(name_table, 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + i * 12;
    const std::uint16_t platform = Read16(name_table, at), id = Read16(name_table, at + 6);
    const std::size_t length = Read16(name_table, at + 8), offset = Read16(name_table, at + 10);
    if (id != 6 || strings + offset + length > name_table.size()) continue;
    std::string name;
    // These platforms store two bytes for a character, high byte first. The low one is taken, so
    // 00 41 reads as A.
    const bool wide = platform == 0 || platform == 3;
    for (std::size_t j = 0; j < length; j += wide ? 2 : 1) {
      const unsigned char c = static_cast<unsigned char>(name_table[strings + offset + j + (wide ? 1 : 0)]);
      // Spaces, delimiters, % and # have a meaning of their own in PDF syntax and would end or
      // alter a name written as it is.
      if (c > 32 && c < 127 && c != '/' && c != '(' && c != ')' && c != '[' && c != ']' && c != '<' &&
          c != '>' && c != '{' && c != '}' && c != '%' && c != '#')
        name += static_cast<char>(c);
    }
    if (!name.empty()) return name;
  }
  return "Font";
}

// One drawing call. first and count select a range of the page's glyphs when text is set and of
// its boxes otherwise; font and scale matter for text alone. The font pointer stays good because
// the fonts are in a deque that only grows at its end.
struct Op {
  bool text;
  Colour colour;
  std::size_t first, count;
  const EmbeddedFont* font;
  cairo_matrix_t scale;
};

struct Page {
  std::vector<Op> ops;
  std::vector<PdfBox> boxes;
  std::vector<PdfGlyph> glyphs;
  std::string stream; // compressed, once the page is written
};

// The content of one page in the operators cairo's writer uses.
class PageContent {
public:
  explicit PageContent(const Page& page) : page_(page) {}

  // Good for one call, since it moves the output out. Ops are written in drawing order, because
  // later ones paint over earlier ones.
  std::string Make() {
    out_.reserve(page_.boxes.size() * 80 + page_.glyphs.size() * 12 + 256);
    out_ += "q\n";
    for (const Op& op : page_.ops) {
      if (op.text) {
        Text(op);
      } else {
        // Path operators may not stand inside a text object, so it is closed before boxes are
        // drawn.
        EndText();
        SetColour(op.colour);
        Fill(op);
      }
    }
    EndText();
    out_ += "Q\n";
    return std::move(out_);
  }

private:
  // A glyph waiting to be written, with its place and advance in text space, where 1 is the em.
  struct Buffered {
    std::uint16_t code;
    double x;
    double advance;
  };

  void SetColour(Colour colour) {
    if (have_colour_ && colour == colour_) return;
    have_colour_ = true, colour_ = colour;
    AppendColour(out_, colour);
  }

  // Puts a run of boxes into one path and fills it once. A box at 256, 512 of 256 by 256 becomes
  // "1 2 m 2 2 l 2 3 l 1 3 l h". The count must not be zero, since the last box is read again
  // afterwards; PdfDocument::Fill turns empty runs away.
  void Fill(const Op& op) {
    for (std::size_t i = op.first; i < op.first + op.count; ++i) {
      const PdfBox& box = page_.boxes[i];
      const std::int32_t right = box.x + box.width, bottom = box.y + box.height;
      Point(box.x, box.y, " m ");
      Point(right, box.y, " l ");
      Point(right, bottom, " l ");
      Point(box.x, bottom, " l h\n");
    }
    const PdfBox& last = page_.boxes[op.first + op.count - 1];
    // The closing move starts a subpath without any line, so it adds no area.
    Point(last.x, last.y, " m f\n");
  }

  void Point(std::int32_t x, std::int32_t y, const char* op) {
    AppendFixed(out_, x);
    out_ += ' ';
    AppendFixed(out_, y);
    out_ += op;
  }

  // Buffers glyphs for as long as one string can show them. A new matrix, colour, font or line has
  // to be written between strings, so each of these first flushes what is waiting.
  void Text(const Op& op) {
    if (!in_text_) {
      SetColour(op.colour);
      out_ += "BT\n";
      in_text_ = true, new_text_ = true;
    }
    cairo_matrix_t matrix = op.scale;
    // The page matrix turns the y axis downwards, so the font's own y column is negated to keep
    // the letters upright: a 12 point font gets 12 0 0 -12.
    matrix.xy = -matrix.xy, matrix.yy = -matrix.yy;
    if (op.count == 0) return;
    const PdfGlyph& first = page_.glyphs[op.first];
    // Only the scale part is compared. A mere change of place is left to the Td further down,
    // which is shorter than a whole matrix.
    if (new_text_ || matrix.xx != text_matrix_.xx || matrix.yx != text_matrix_.yx ||
        matrix.xy != text_matrix_.xy || matrix.yy != text_matrix_.yy) {
      FlushGlyphs();
      matrix.x0 = first.x, matrix.y0 = first.y;
      text_matrix_ = matrix;
      for (const double value : {matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0}) {
        AppendReal(out_, value);
        out_ += ' ';
      }
      out_ += "Tm\n";
      // The inverse takes page positions to text space: in a 12 point font, a glyph 6 points right
      // of the origin is at 0.5.
      to_text_ = matrix;
      cairo_matrix_invert(&to_text_);
      cur_x_ = cur_y_ = buffer_x_ = 0;
      new_text_ = false;
    }
    // Flushed first, or the waiting glyphs would be painted in the new colour.
    if (!have_colour_ || op.colour != colour_) FlushGlyphs();
    SetColour(op.colour);
    const EmbeddedFont& font = *op.font;
    for (std::size_t i = op.first; i < op.first + op.count; ++i) {
      const PdfGlyph& glyph = page_.glyphs[i];
      if (font.index != font_) {
        FlushGlyphs();
        out_ += "/f-";
        AppendInt(out_, font.index);
        // The size is 1 because the text matrix already carries the real one.
        out_ += " 1 Tf\n";
        font_ = font.index;
      }
      double x = glyph.x, y = glyph.y;
      cairo_matrix_transform_point(&to_text_, &x, &y);
      if (std::fabs(x - buffer_x_) > kFarAlongLine || std::fabs(y - cur_y_) > kSameLine) {
        FlushGlyphs();
        // The line moves to the glyph: the text matrix takes its place as origin, and the move
        // is what turns the old matrix into the new one.
        cairo_matrix_t inverse = text_matrix_;
        cairo_matrix_invert(&inverse);
        text_matrix_.x0 = glyph.x, text_matrix_.y0 = glyph.y;
        cairo_matrix_t move;
        // Td counts in the old text space, so the new origin goes through the inverse of the old
        // matrix. Going 14 points down at 12 points gives "0 -1.166667 Td".
        cairo_matrix_multiply(&move, &text_matrix_, &inverse);
        if (std::fabs(move.x0) < kMatrixTolerance) move.x0 = 0;
        if (std::fabs(move.y0) < kMatrixTolerance) move.y0 = 0;
        AppendReal(out_, move.x0);
        out_ += ' ';
        AppendReal(out_, move.y0);
        out_ += " Td ";
        to_text_ = text_matrix_;
        cairo_matrix_invert(&to_text_);
        cur_x_ = cur_y_ = buffer_x_ = 0;
        // The glyph's place has to be worked out again, as x and y were still measured from the
        // old origin.
        x = glyph.x, y = glyph.y;
        cairo_matrix_transform_point(&to_text_, &x, &y);
      }
      // cairo counts the glyph's own advance, not the width in thousandths that it writes.
      const double advance = static_cast<double>(font.Advance(glyph.index)) / font.units_per_em;
      buffer_.push_back({static_cast<std::uint16_t>(glyph.index), x, advance});
      // cairo moves the line once the glyphs' own advances fall this far behind.
      buffer_x_ += advance;
    }
  }

  // Writes the waiting glyphs as one string. A first pass only finds out whether some glyph needs
  // a shift: if none does, the short Tj form will do, otherwise TJ with numbers between the
  // pieces.
  void FlushGlyphs() {
    if (buffer_.empty()) return;
    bool shifted = false;
    {
      double x = cur_x_;
      for (const Buffered& glyph : buffer_) {
        if (glyph.x != x) {
          const long shift = std::lround(-1000.0 * (glyph.x - x));
          if (std::labs(shift) >= kLeastShift) {
            shifted = true;
            break;
          }
          if (shift) x += shift / -1000.0;
        }
        x += glyph.advance;
      }
    }
    out_ += shifted ? "[<" : "<";
    for (const Buffered& glyph : buffer_) {
      if (shifted && glyph.x != cur_x_) {
        // TJ moves back by thousandths of an em, hence the minus. With the pen at 0.5 and the
        // glyph at 0.52 the shift is -20, which moves right.
        long shift = std::lround(-1000.0 * (glyph.x - cur_x_));
        // A shift dropped here leaves cur_x_ behind, so the gap carries on to the next glyph: two
        // glyphs each 0.002 further on give -2, dropped, and then -4, written.
        if (std::labs(shift) < kLeastShift) shift = 0;
        if (shift) {
          out_ += '>';
          AppendInt(out_, shift);
          out_ += '<';
          // The pen moves by the rounded shift as written, not by the exact gap, so rounding
          // errors do not add up along the line.
          cur_x_ += shift / -1000.0;
        }
      }
      static constexpr char kHex[] = "0123456789abcdef";
      // Two bytes for each glyph, high digit first: glyph 65 is written 0041.
      out_ += kHex[glyph.code >> 12];
      out_ += kHex[(glyph.code >> 8) & 15];
      out_ += kHex[(glyph.code >> 4) & 15];
      out_ += kHex[glyph.code & 15];
      cur_x_ += glyph.advance;
    }
    out_ += shifted ? ">]TJ\n" : ">Tj\n";
    buffer_.clear();
  }

  void EndText() {
    if (!in_text_) return;
    FlushGlyphs();
    out_ += "ET\n";
    in_text_ = false;
    // Forgetting the font makes the next text object select it again. The colour is still in
    // force, as the whole page lies within one q and Q.
    font_ = -1;
  }

  const Page& page_;
  std::string out_;
  bool have_colour_ = false;
  Colour colour_ = 0;
  bool in_text_ = false, new_text_ = false;
  int font_ = -1;
  // The matrix of the current line, and its inverse from page positions to text space.
  cairo_matrix_t text_matrix_{}, to_text_{};
  // cur_x_ is the reader's pen after the glyphs written, buffer_x_ the sum of advances including
  // those still waiting.
  double cur_x_ = 0, cur_y_ = 0, buffer_x_ = 0;
  std::vector<Buffered> buffer_;
};

} // namespace

// The state behind the document, and the threads that work on it. A page belongs to the drawing
// thread until it is counted as ended, then to the one thread that takes it. The mutex guards the
// counters, the closing flag and the growth of the deque.
struct PdfDocument::Impl {
  double width, height;
  // Held where they are: a page ended is written on a thread of its own while the next is drawn.
  std::deque<Page> pages{1};
  std::deque<EmbeddedFont> fonts;
  // Also holds -1 for faces that cannot be embedded, so they are not loaded again.
  std::map<cairo_font_face_t*, int> font_of;

  std::mutex mutex;
  std::condition_variable wake;
  std::size_t ended = 0, taken = 0; // pages ended, pages taken to be written
  bool closing = false;
  std::atomic<bool> failed{false};
  std::thread writer;

  // A thread still joinable when destroyed would end the program. The writer finishes the pages
  // already ended before it stops.
  ~Impl() { StopWriter(); }

  void StopWriter() {
    {
      const std::lock_guard lock(mutex);
      closing = true;
    }
    wake.notify_all();
    if (writer.joinable()) writer.join();
  }

  // Turns one page into its compressed stream. The matrix in front flips the axis so that drawing
  // counts from the top: on a page 842 high, y = 0 lands at 842.
  void Write(Page& page) const {
    std::string content = "1 0 0 -1 0 ";
    AppendReal(content, height);
    content += " cm\n";
    content += PageContent(page).Make();
    page.stream = Deflated(content);
    Page done;
    // Swapping with an empty page gives the memory back at once; clear would keep the capacity.
    page.ops.swap(done.ops), page.boxes.swap(done.boxes), page.glyphs.swap(done.glyphs);
  }

  // Writes ended pages until there are none; with waiting, until the document closes.
  void WritePages(bool waiting) {
    try {
      for (;;) {
        std::unique_lock lock(mutex);
        if (waiting) wake.wait(lock, [&] { return taken < ended || closing; });
        // A waiting thread gets here with nothing left only when the document is closing.
        if (taken == ended) return;
        // The page is looked up under the lock because NewPage may be adding to the deque; the
        // reference itself stays good after unlocking.
        Page& page = pages[taken++];
        lock.unlock();
        Write(page);
      }
    } catch (...) {
      // An exception leaving a thread would end the program, so it is noted here and Finish throws
      // in its place.
      failed = true;
    }
  }

  // Gives the font's index, loading its tables the first time a face is seen, or -1 when it cannot
  // be embedded.
  int FontIndex(cairo_scaled_font_t* scaled) {
    cairo_font_face_t* face = cairo_scaled_font_get_font_face(scaled);
    const auto found = font_of.find(face);
    if (found != font_of.end()) return found->second;
    int index = -1;
    if (FT_Face ft = cairo_ft_scaled_font_lock_face(scaled)) {
      EmbeddedFont font;
      font.face = face;
      const bool outlines = FT_IS_SFNT(ft) && !FT_HAS_MULTIPLE_MASTERS(ft);
      for (const FT_ULong tag : {TTAG_head, TTAG_hhea, TTAG_maxp, TTAG_loca, TTAG_glyf, TTAG_hmtx, TTAG_cvt,
                                 TTAG_fpgm, TTAG_prep, TTAG_name}) {
        FT_ULong length = 0;
        // Called without a buffer, FreeType gives just the length; the second call fills the
        // string.
        if (!outlines || FT_Load_Sfnt_Table(ft, tag, 0, nullptr, &length) != 0 || length == 0) continue;
        std::string table(length, '\0');
        if (FT_Load_Sfnt_Table(ft, tag, 0, reinterpret_cast<FT_Byte*>(table.data()), &length) == 0)
          font.tables[static_cast<std::uint32_t>(tag)] = std::move(table);
      }
      cairo_ft_scaled_font_unlock_face(scaled);
      const std::string& head = font.Table(TTAG_head);
      // head must have 54 bytes because fields as far as offset 50 are read, and SubsetFile writes
      // there.
      const bool whole = font.tables.count(TTAG_glyf) && font.tables.count(TTAG_loca) &&
                         font.tables.count(TTAG_hmtx) && font.tables.count(TTAG_hhea) &&
                         font.tables.count(TTAG_maxp) && head.size() >= 54;
      if (whole) {
        font.units_per_em = Read16(head, 18);
        font.long_offsets = Read16(head, 50) != 0;
        font.long_metrics = Read16(font.Table(TTAG_hhea), 34);
        font.glyph_count = Read16(font.Table(TTAG_maxp), 4);
        font.name = PostScriptName(font.Table(TTAG_name));
        // loca has one entry more than there are glyphs: 100 glyphs with short offsets need 202
        // bytes.
        const std::size_t loca_needed =
            (static_cast<std::size_t>(font.glyph_count) + 1) * (font.long_offsets ? 4 : 2);
        // The later arithmetic leans on these checks: the em is a divisor, Advance reads within
        // the full metrics, and glyph numbers have to fit two-byte codes.
        if (font.units_per_em >= 16 && font.long_metrics > 0 && font.glyph_count > 0 &&
            font.Table(TTAG_loca).size() >= loca_needed &&
            font.Table(TTAG_hmtx).size() >= static_cast<std::size_t>(font.long_metrics) * 4 &&
            font.glyph_count < 65535) {
          index = static_cast<int>(fonts.size());
          // The same number is the place in fonts, the name in the page streams and the base of
          // the object numbers in Finish.
          font.index = index;
          fonts.push_back(std::move(font));
        }
      }
    }
    font_of[face] = index;
    return index;
  }
};

PdfDocument::PdfDocument(double width_points, double height_points) : impl_(std::make_unique<Impl>()) {
  impl_->width = width_points, impl_->height = height_points;
}

PdfDocument::~PdfDocument() = default;

// Asking also registers the font, so one that is asked about and embeddable goes into the file
// even if nothing is drawn with it.
bool PdfDocument::Embeds(cairo_scaled_font_t* font) {
  return impl_->FontIndex(font) >= 0;
}

void PdfDocument::Fill(Colour colour, const PdfBox* boxes, std::size_t count) {
  if (count == 0) return;
  Page& page = impl_->pages.back();
  // The range starts where the boxes end now, so the op has to be made before they are appended.
  page.ops.push_back({false, colour, page.boxes.size(), count, nullptr, {}});
  page.boxes.insert(page.boxes.end(), boxes, boxes + count);
}

void PdfDocument::Text(Colour colour, cairo_scaled_font_t* font, const PdfGlyph* glyphs, std::size_t count,
                       std::u16string_view text) {
  // The font is checked before the count, so one that cannot be embedded throws even for an empty
  // run.
  const int index = impl_->FontIndex(font);
  if (index < 0) throw Error("the PDF writer cannot embed this font");
  if (count == 0) return;
  EmbeddedFont& embedded = impl_->fonts[static_cast<std::size_t>(index)];
  std::u32string characters;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Joins surrogate pairs: D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = U+1F600. A lone half is
    // kept here, so that the count still matches, and left out of the character map in Finish.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    characters += c;
  }
  for (std::size_t i = 0; i < count; ++i) {
    embedded.used.insert(glyphs[i].index);
    // Characters are paired with glyphs only when there are as many of each; with ligatures, say,
    // there is no telling which belongs to which. emplace keeps the first character found.
    if (characters.size() == count) embedded.characters.emplace(glyphs[i].index, characters[i]);
  }
  Page& page = impl_->pages.back();
  Op op{true, colour, page.glyphs.size(), count, &embedded, {}};
  cairo_scaled_font_get_scale_matrix(font, &op.scale);
  page.ops.push_back(op);
  page.glyphs.insert(page.glyphs.end(), glyphs, glyphs + count);
}

void PdfDocument::NewPage() {
  Impl& d = *impl_;
  {
    const std::lock_guard lock(d.mutex);
    d.pages.emplace_back();
    ++d.ended;
  }
  // The writer starts with the first page break, so a document of one page is written by Finish
  // alone.
  if (!d.writer.joinable()) d.writer = std::thread([&d] { d.WritePages(true); });
  d.wake.notify_one();
}

// Counts the page being drawn, so it is at least 1.
int PdfDocument::PageCount() const {
  return static_cast<int>(impl_->pages.size());
}

// To be called once, after the last drawing call: it counts the current page as ended and gives up
// the page streams as it copies them.
std::vector<std::uint8_t> PdfDocument::Finish() {
  Impl& d = *impl_;
  // The last page ends; the pages not written yet are shared out.
  std::size_t left = 0;
  {
    const std::lock_guard lock(d.mutex);
    ++d.ended;
    d.closing = true;
    left = d.ended - d.taken;
  }
  d.wake.notify_all();
  const unsigned wanted = static_cast<unsigned>((left + kPagesPerThread - 1) / kPagesPerThread);
  // The calling thread is one of these, so the helpers are one fewer. Nine pages left on a machine
  // with at least 3 hardware threads give 3, two of them helpers.
  const unsigned threads =
      std::min({std::max(1u, std::thread::hardware_concurrency()), kMostThreads, wanted});
  std::vector<std::thread> helpers;
  for (unsigned i = 1; i < threads; ++i)
    helpers.emplace_back([&d] { d.WritePages(false); });
  d.WritePages(false);
  for (std::thread& helper : helpers)
    helper.join();
  // The first writer may still be busy with a page, so it is joined before the failure flag and
  // the streams are read.
  d.StopWriter();
  if (d.failed) throw Error("cannot compress a PDF stream");
  for (EmbeddedFont& font : d.fonts)
    font.MakeSubset();

  // The four bytes above 127 in the second line tell programs that pass the file on to treat it as
  // binary.
  std::string file = "%PDF-1.5\n%\xb5\xed\xae\xfb\n";
  std::vector<std::size_t> offsets(1, 0);
  // Notes where each object starts, for the cross-reference table, so every object has to be
  // opened through this.
  const auto begin = [&](std::size_t number) {
    if (offsets.size() <= number) offsets.resize(number + 1, 0);
    offsets[number] = file.size();
    AppendInt(file, static_cast<long long>(number));
    file += " 0 obj\n";
  };
  const auto stream = [&](std::size_t number, const std::string& data, std::string_view extra) {
    begin(number);
    file += "<< /Length ";
    AppendInt(file, static_cast<long long>(data.size()));
    file += " /Filter /FlateDecode";
    file += extra;
    file += " >>\nstream\n";
    file += data;
    file += "\nendstream\nendobj\n";
  };

  // 1 the catalogue, 2 the page tree, 3 the resources, 4 the information; then the fonts, then
  // the pages with their contents.
  const std::size_t font_base = 5, page_base = font_base + d.fonts.size() * 5;
  begin(1);
  file += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  begin(2);
  file += "<< /Type /Pages /Kids [";
  for (std::size_t i = 0; i < d.pages.size(); ++i) {
    file += ' ';
    AppendInt(file, static_cast<long long>(page_base + i * 2));
    file += " 0 R";
  }
  file += " ] /Count ";
  AppendInt(file, static_cast<long long>(d.pages.size()));
  file += " >>\nendobj\n";
  begin(3);
  file += "<< /ExtGState << /a0 << /CA 1 /ca 1 >> >> /Font <<";
  for (std::size_t i = 0; i < d.fonts.size(); ++i) {
    file += " /f-";
    AppendInt(file, static_cast<long long>(i));
    file += ' ';
    AppendInt(file, static_cast<long long>(font_base + i * 5));
    file += " 0 R";
  }
  file += " >> >>\nendobj\n";
  begin(4);
  // Dates of the same length as FixDocumentDate writes, which it blanks or fills in.
  file +=
      "<< /Producer (quorvel) /CreationDate (D:00000000000000Z) /ModDate (D:00000000000000Z) >>\nendobj\n";

  for (std::size_t i = 0; i < d.fonts.size(); ++i) {
    const EmbeddedFont& font = d.fonts[i];
    const std::size_t base = font_base + i * 5;
    // The subset's tag, from the glyphs it holds, so that the same drawing gives the same bytes.
    std::uint32_t hash = 2166136261u;
    for (const unsigned long glyph : font.subset)
      hash = (hash ^ static_cast<std::uint32_t>(glyph)) * 16777619u;
    std::string tag;
    // A subset's name starts with six capital letters and a plus. They are the hash's base-26
    // digits, lowest first: 27 gives BBAAAA.
    for (int j = 0; j < 6; ++j, hash /= 26)
      tag += static_cast<char>('A' + hash % 26);
    const std::string name = tag + "+" + font.name;
    begin(base);
    // Identity-H reads two-byte codes as they are, and the identity map below makes them glyph
    // numbers. That works because the subset keeps the face's own numbering.
    file +=
        "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [ ";
    AppendInt(file, static_cast<long long>(base + 1));
    file += " 0 R ] /ToUnicode ";
    AppendInt(file, static_cast<long long>(base + 4));
    file += " 0 R >>\nendobj\n";
    begin(base + 1);
    file += "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
    AppendInt(file, static_cast<long long>(base + 2));
    file += " 0 R /CIDToGIDMap /Identity /W [";
    for (std::size_t j = 0; j < font.subset.size(); ++j) {
      // Widths are grouped in runs of neighbouring glyphs: a subset of 0, 5 and 6 gives "0 [ w ] 5
      // [ w w ]".
      if (j == 0 || font.subset[j] != font.subset[j - 1] + 1) {
        if (j) file += " ]";
        file += ' ';
        AppendInt(file, static_cast<long long>(font.subset[j]));
        file += " [";
      }
      file += ' ';
      AppendInt(file, font.Width(font.subset[j]));
    }
    file += font.subset.empty() ? " ] >>\nendobj\n" : " ] ] >>\nendobj\n";
    const std::string& head = font.Table(TTAG_head);
    const std::string& hhea = font.Table(TTAG_hhea);
    const auto em = [&](std::uint16_t units) {
      // These fields are signed and go to thousandths of an em, rounded: a descent of -410 in an
      // em of 2048 is -200.
      return std::lround(static_cast<std::int16_t>(units) * 1000.0 / font.units_per_em);
    };
    begin(base + 2);
    file += "<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [";
    for (const std::size_t at : {36u, 38u, 40u, 42u}) {
      file += ' ';
      AppendInt(file, em(Read16(head, at)));
    }
    file += " ] /ItalicAngle 0 /Ascent ";
    AppendInt(file, em(Read16(hhea, 4)));
    file += " /Descent ";
    AppendInt(file, em(Read16(hhea, 6)));
    file += " /CapHeight ";
    AppendInt(file, em(Read16(head, 42)));
    file += " /StemV 80 /FontFile2 ";
    AppendInt(file, static_cast<long long>(base + 3));
    file += " 0 R >>\nendobj\n";
    const std::string subset = font.SubsetFile();
    // Length1 is the font file's size before compression, which differs from the stream's own
    // Length.
    std::string length1 = " /Length1 ";
    AppendInt(length1, static_cast<long long>(subset.size()));
    stream(base + 3, Deflated(subset), length1);

    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n"
                       "<< /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n"
                       "<0000> <ffff>\nendcodespacerange\n";
    std::vector<std::pair<std::uint16_t, char32_t>> mapped;
    for (const auto& [glyph, character] : font.characters)
      if (character < 0x110000 && (character < 0xD800 || character > 0xDFFF))
        mapped.emplace_back(static_cast<std::uint16_t>(glyph), character);
    // A bfchar block may hold no more than 100 entries, so 250 of them are split into 100, 100 and
    // 50.
    for (std::size_t start = 0; start < mapped.size(); start += 100) {
      const std::size_t count = std::min<std::size_t>(100, mapped.size() - start);
      AppendInt(cmap, static_cast<long long>(count));
      cmap += " beginbfchar\n";
      for (std::size_t j = start; j < start + count; ++j) {
        char text[32];
        std::snprintf(text, sizeof text, "<%04x> <", mapped[j].first);
        cmap += text;
        char32_t c = mapped[j].second;
        if (c >= 0x10000) {
          // The map's target is UTF-16, so higher characters are split again: U+1F600 becomes
          // d83dde00.
          c -= 0x10000;
          std::snprintf(text, sizeof text, "%04x%04x>\n", 0xD800 + static_cast<unsigned>(c >> 10),
                        0xDC00 + static_cast<unsigned>(c & 0x3FF));
        } else {
          std::snprintf(text, sizeof text, "%04x>\n", static_cast<unsigned>(c));
        }
        cmap += text;
      }
      cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    stream(base + 4, Deflated(cmap), "");
  }

  for (std::size_t i = 0; i < d.pages.size(); ++i) {
    const std::size_t number = page_base + i * 2;
    begin(number);
    file += "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 ";
    AppendReal(file, d.width);
    file += ' ';
    AppendReal(file, d.height);
    file += " ] /Contents ";
    AppendInt(file, static_cast<long long>(number + 1));
    file += " 0 R /Group << /Type /Group /S /Transparency /I true /CS /DeviceRGB >> /Resources 3 0 R "
            ">>\nendobj\n";
    stream(number + 1, d.pages[i].stream, "");
    // Gives each compressed page back once it is copied, so the document is not held twice over.
    std::string().swap(d.pages[i].stream);
  }

  const std::size_t xref = file.size();
  file += "xref\n0 ";
  AppendInt(file, static_cast<long long>(offsets.size()));
  file += "\n0000000000 65535 f \n";
  for (std::size_t i = 1; i < offsets.size(); ++i) {
    char entry[24];
    // An entry must be exactly 20 bytes, because readers compute its place from the object number;
    // the space before the line end makes up the count.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[i]);
    file += entry;
  }
  file += "trailer\n<< /Size ";
  AppendInt(file, static_cast<long long>(offsets.size()));
  file += " /Root 1 0 R /Info 4 0 R >>\nstartxref\n";
  AppendInt(file, static_cast<long long>(xref));
  file += "\n%%EOF\n";
  std::vector<std::uint8_t> bytes(file.begin(), file.end());
  // Done last, when the offsets are already written, so the dates have to keep their length.
  FixDocumentDate(bytes, DocumentKind::kPdf);
  return bytes;
}

} // namespace quorvel::platform
