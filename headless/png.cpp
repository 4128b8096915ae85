#include "headless/png.h"

#include "headless/cairo_support.h"
#include "headless/whole_file.h"
#include "platform/error.h"

#include <algorithm>
#include <array>
#include <cairo.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace quorvel::platform {

namespace {

struct ReadCursor {
  std::span<const std::uint8_t> bytes;
  std::size_t offset = 0;
};

cairo_status_t TakeBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* cursor = static_cast<ReadCursor*>(closure);
  if (cursor->bytes.size() - cursor->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, cursor->bytes.data() + cursor->offset, length);
  cursor->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

// Barcodes are long runs of the same bytes: more effort buys a tenth of the bytes at twice the time.
constexpr int kCompressionLevel = 3;

// How far back deflate copies from.
constexpr std::size_t kLongestCopy = 32768;

// One compressor per thread, reset for each picture: setting one up costs more than a small
// barcode's whole compression.
struct Compressor {
  z_stream stream{};
  bool ready = false;
  Compressor() { ready = deflateInit(&stream, kCompressionLevel) == Z_OK; }
  ~Compressor() {
    if (ready) deflateEnd(&stream);
  }
};

// Empty on failure.
std::vector<std::uint8_t> Deflate(std::vector<std::uint8_t>& raw) {
  thread_local Compressor compressor;
  std::vector<std::uint8_t> packed;
  if (!compressor.ready || deflateReset(&compressor.stream) != Z_OK) return packed;
  z_stream& stream = compressor.stream;
  packed.resize(deflateBound(&stream, static_cast<uLong>(raw.size())));
  stream.next_in = raw.data();
  stream.avail_in = static_cast<uInt>(raw.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) return {};
  packed.resize(stream.total_out);
  return packed;
}

// Huffman codes are written most significant bit first into a stream filled from the least.
constexpr std::uint32_t Reversed(std::uint32_t code, int length) {
  std::uint32_t reversed = 0;
  for (int i = 0; i < length; ++i)
    reversed |= ((code >> i) & 1u) << (length - 1 - i);
  return reversed;
}

// Adler-32, zlib's check of the bytes it holds, taken a row at a time: a run of rows that repeat
// one is added in a few steps from that row's sum and weighted sum, not byte by byte.
class RowAdler {
public:
  // Bytes b[0..n) added to the check: a grows by their sum, b by n times a before them and the
  // sum of each byte times n less its place.
  void AddRow(const std::uint8_t* bytes, std::size_t length) {
    std::uint64_t sum = 0, weighted = 0;
    for (std::size_t i = 0; i < length; ++i)
      sum += bytes[i], weighted += (length - i) * std::uint64_t{bytes[i]};
    row_sum_ = sum % kModulus, row_weighted_ = weighted % kModulus, row_length_ = length % kModulus;
    Repeat(1);
  }
  // The last row added, count times more.
  void Repeat(std::uint64_t count) {
    const std::uint64_t times = count % kModulus, pairs = (count * (count - 1) / 2) % kModulus;
    b_ = (b_ + times * row_length_ % kModulus * a_ + row_length_ * row_sum_ % kModulus * pairs +
          times * row_weighted_) %
         kModulus;
    a_ = (a_ + times * row_sum_) % kModulus;
  }
  std::uint32_t Value() const { return static_cast<std::uint32_t>(b_ << 16 | a_); }

private:
  static constexpr std::uint64_t kModulus = 65521;
  std::uint64_t a_ = 1, b_ = 0;
  std::uint64_t row_sum_ = 0, row_weighted_ = 0, row_length_ = 0;
};

// A zlib stream of fixed-Huffman deflate written by hand for rows of few colours: a row that
// repeats the one above is one copy from a row back, a run of one byte a copy from a byte back,
// the rest literals. For barcodes this packs nearly as tightly as zlib in a fraction of the time.
class RowPacker {
  // Literals are nearly every code a row of text writes: reversed once, not at each.
  static constexpr std::array<std::uint16_t, 256> kLiteralCodes = [] {
    std::array<std::uint16_t, 256> codes{};
    for (std::uint32_t byte = 0; byte < 256; ++byte)
      codes[byte] = static_cast<std::uint16_t>(byte < 144 ? Reversed(0x30u + byte, 8)
                                                          : Reversed(0x190u + (byte - 144u), 9));
    return codes;
  }();

public:
  // distinct holds the rows that do not repeat the one above, one after another.
  std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& distinct, std::size_t row_length,
                                 const std::vector<std::uint8_t>& repeated) {
    out_.reserve(distinct.size() / 4 + 64);
    out_ = {0x78, 0x01};
    Bits(1, 1); // the last block
    Bits(1, 2); // fixed codes
    RowAdler adler;
    const std::uint8_t* bytes = distinct.data();
    for (std::size_t row = 0; row < repeated.size(); ++row) {
      if (repeated[row]) {
        std::size_t run = 1;
        while (row + 1 < repeated.size() && repeated[row + 1])
          ++run, ++row;
        Copies(run * row_length, row_length);
        adler.Repeat(run);
        continue;
      }
      for (std::size_t i = 0; i < row_length;) {
        std::size_t same = 1;
        while (i + same < row_length && bytes[i + same] == bytes[i])
          ++same;
        Literal(bytes[i]);
        if (same >= 4) {
          Copies(same - 1, 1);
        } else {
          for (std::size_t k = 1; k < same; ++k)
            Literal(bytes[i]);
        }
        i += same;
      }
      adler.AddRow(bytes, row_length);
      bytes += row_length;
    }
    Code(0, 7); // end of block
    for (; fill_ > 0; fill_ -= 8, buffer_ >>= 8)
      out_.push_back(static_cast<std::uint8_t>(buffer_));
    const std::uint32_t check = adler.Value();
    for (int shift = 24; shift >= 0; shift -= 8)
      out_.push_back(static_cast<std::uint8_t>(check >> shift));
    return std::move(out_);
  }

private:
  // Extra bits go least significant first; Huffman codes most significant first.
  // Written out four bytes at a time; a value is at most 18 bits.
  void Bits(std::uint32_t value, int count) {
    buffer_ |= static_cast<std::uint64_t>(value) << fill_;
    fill_ += count;
    if (fill_ >= 32) {
      const std::uint8_t word[] = {
          static_cast<std::uint8_t>(buffer_), static_cast<std::uint8_t>(buffer_ >> 8),
          static_cast<std::uint8_t>(buffer_ >> 16), static_cast<std::uint8_t>(buffer_ >> 24)};
      out_.insert(out_.end(), word, word + 4);
      buffer_ >>= 32;
      fill_ -= 32;
    }
  }
  void Code(std::uint32_t code, int length) { Bits(Reversed(code, length), length); }
  void Literal(std::uint8_t byte) { Bits(kLiteralCodes[byte], byte < 144 ? 8 : 9); }
  // A code with its extra bits after it, written in one go.
  struct Field {
    std::uint32_t bits;
    int count;
  };
  static Field WithExtra(std::uint32_t code, int length, std::uint32_t extra, int extra_count) {
    return {Reversed(code, length) | extra << length, length + extra_count};
  }
  static constexpr std::uint16_t kLengthBase[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr std::uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static constexpr std::uint16_t kDistanceBase[] = {
      1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  // The code of each copy length, found once: text rows copy short runs many times.
  static constexpr std::array<std::uint8_t, 259> kLengthIndex = [] {
    std::array<std::uint8_t, 259> index{};
    for (std::size_t length = 3, code = 0; length <= 258; ++length) {
      while (code + 1 < std::size(kLengthBase) && kLengthBase[code + 1] <= length)
        ++code;
      index[length] = static_cast<std::uint8_t>(code);
    }
    return index;
  }();

  static Field LengthField(std::size_t length) {
    const int index = kLengthIndex[length];
    const std::uint32_t symbol = 257u + static_cast<std::uint32_t>(index);
    const auto extra = static_cast<std::uint32_t>(length - kLengthBase[index]);
    return symbol < 280 ? WithExtra(symbol - 256u, 7, extra, kLengthExtra[index])
                        : WithExtra(0xC0u + (symbol - 280u), 8, extra, kLengthExtra[index]);
  }
  static Field DistanceField(std::size_t distance) {
    const auto index =
        static_cast<int>(std::upper_bound(std::begin(kDistanceBase), std::end(kDistanceBase), distance) -
                         std::begin(kDistanceBase) - 1);
    return WithExtra(static_cast<std::uint32_t>(index), 5,
                     static_cast<std::uint32_t>(distance - kDistanceBase[index]),
                     index < 4 ? 0 : index / 2 - 1);
  }
  // total bytes copied from distance back, in pieces of 3 to 258.
  void Copies(std::size_t total, std::size_t distance) {
    const Field back = DistanceField(distance), longest = LengthField(258);
    while (total > 0) {
      std::size_t piece = std::min<std::size_t>(total, 258);
      if (total - piece > 0 && total - piece < 3) piece = total - 3;
      const Field length = piece == 258 ? longest : LengthField(piece);
      Bits(length.bits, length.count);
      Bits(back.bits, back.count);
      total -= piece;
    }
  }

  std::vector<std::uint8_t> out_;
  std::uint64_t buffer_ = 0;
  int fill_ = 0;
};

std::string Describe(const std::filesystem::path& path) {
  return "\"" + path.string() + "\"";
}

// The rows of a picture, anywhere or a block of them stride_pixels apart, and which of them repeat
// the row above (rows of bars do): those are read once.
struct PngRows {
  const std::uint32_t* const* rows;
  const std::uint32_t* pixels;
  std::ptrdiff_t stride_pixels;
  int width, height;
  std::vector<std::uint8_t> repeated; // bytes, not bits: read once a row

  const std::uint32_t* Row(int y) const {
    return rows ? rows[y] : pixels + static_cast<std::ptrdiff_t>(y) * stride_pixels;
  }
  bool Repeats(int y) const { return static_cast<bool>(repeated[static_cast<std::size_t>(y)]); }
};

void FindRepeats(PngRows& rows) {
  rows.repeated.assign(static_cast<std::size_t>(rows.height), 0);
  for (int y = 1; y < rows.height; ++y)
    rows.repeated[y] = rows.Row(y) == rows.Row(y - 1) ||
                       std::memcmp(rows.Row(y), rows.Row(y - 1),
                                   static_cast<std::size_t>(rows.width) * sizeof(std::uint32_t)) == 0;
}

struct PngColours {
  std::vector<std::uint32_t> palette; // the colours in the order met, while there are at most 256
  bool indexed = false;
  bool black_and_white = false;
  int bits = 8;
};

// Nearly every picture is black bars on white: known by a pass that compares no palette.
bool OnlyBlackAndWhite(const PngRows& rows) {
  for (int y = 0; y < rows.height; ++y) {
    if (rows.Repeats(y)) continue;
    const std::uint32_t* row = rows.Row(y);
    // Plus one takes black to 1 and white to 0 in the low 24 bits, and any other colour above 1.
    std::uint32_t other = 0;
    for (int x = 0; x < rows.width; ++x)
      other |= (row[x] + 1u) & 0xFFFFFEu;
    if (other != 0) return false;
  }
  return true;
}

PngColours ColoursOf(const PngRows& rows) {
  PngColours colours;
  if (OnlyBlackAndWhite(rows)) {
    colours.palette = {0, 0xFFFFFFu};
    colours.indexed = colours.black_and_white = true;
    colours.bits = 1;
    return colours;
  }
  std::vector<std::uint32_t>& palette = colours.palette;
  std::uint32_t last = 0xFFFFFFFFu;
  for (int y = 0; y < rows.height && palette.size() <= 256; ++y) {
    if (rows.Repeats(y)) continue;
    for (const std::uint32_t* p = rows.Row(y); p != rows.Row(y) + rows.width; ++p) {
      const std::uint32_t rgb = *p & 0xFFFFFFu;
      if (rgb == last) continue;
      last = rgb;
      if (std::find(palette.begin(), palette.end(), rgb) == palette.end()) {
        palette.push_back(rgb);
        if (palette.size() > 256) break;
      }
    }
  }
  colours.indexed = palette.size() <= 256;
  colours.black_and_white =
      colours.indexed &&
      std::all_of(palette.begin(), palette.end(), [](std::uint32_t c) { return c == 0 || c == 0xFFFFFFu; });
  if (colours.indexed)
    colours.bits = palette.size() <= 2 ? 1 : palette.size() <= 4 ? 2 : palette.size() <= 16 ? 4 : 8;
  if (colours.black_and_white) palette = {0, 0xFFFFFFu}; // grey levels: 0 black, 1 white
  return colours;
}

// The rows as PNG scanlines without a filter, each behind its filter byte; with distinct_only,
// the rows that repeat the one above are left out.
std::vector<std::uint8_t> Scanlines(const PngRows& rows, const PngColours& colours, std::size_t row_bytes,
                                    bool distinct_only) {
  const int width = rows.width, bits = colours.bits;
  const std::vector<std::uint32_t>& palette = colours.palette;
  const auto kept = distinct_only
                        ? static_cast<std::size_t>(std::count(rows.repeated.begin(), rows.repeated.end(), 0))
                        : static_cast<std::size_t>(rows.height);
  std::vector<std::uint8_t> raw((row_bytes + 1) * kept);
  std::uint8_t* out = raw.data();
  for (int y = 0; y < rows.height; ++y) {
    if (distinct_only && rows.Repeats(y)) continue;
    *out++ = 0; // no filter
    const std::uint32_t* p = rows.Row(y);
    if (rows.Repeats(y)) {
      std::memcpy(out, out - row_bytes - 1, row_bytes);
      out += row_bytes;
      continue;
    }
    if (colours.black_and_white) {
      // Grey level 1 is white, whose every bit is set; black has none.
      int x = 0;
      for (; x + 8 <= width; x += 8) {
        unsigned byte = 0;
        for (int k = 0; k < 8; ++k)
          byte = byte << 1 | (p[x + k] & 1u);
        *out++ = static_cast<std::uint8_t>(byte);
      }
      if (x < width) {
        unsigned byte = 0;
        for (int k = 0; k < 8; ++k)
          byte = byte << 1 | (x + k < width ? p[x + k] & 1u : 0u);
        *out++ = static_cast<std::uint8_t>(byte);
      }
      continue;
    }
    if (!colours.indexed) {
      for (int x = 0; x < width; ++x, out += 3)
        out[0] = static_cast<std::uint8_t>(p[x] >> 16), out[1] = static_cast<std::uint8_t>(p[x] >> 8),
        out[2] = static_cast<std::uint8_t>(p[x]);
      continue;
    }
    std::fill(out, out + row_bytes, 0);
    std::uint32_t known = palette[0] + 1;
    unsigned index = 0;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgb = p[x] & 0xFFFFFFu;
      if (rgb != known) {
        known = rgb;
        index = static_cast<unsigned>(std::find(palette.begin(), palette.end(), rgb) - palette.begin());
      }
      const std::size_t bit = static_cast<std::size_t>(x) * bits;
      out[bit / 8] |= static_cast<std::uint8_t>(index << (8 - bits - bit % 8));
    }
    out += row_bytes;
  }
  return raw;
}

std::vector<std::uint8_t> Encode(PngRows& rows, double dots_per_inch) {
  const int width = rows.width, height = rows.height;
  if (width <= 0 || height <= 0) throw Error("cannot encode an empty picture as PNG");
  FindRepeats(rows);
  const PngColours colours = ColoursOf(rows);
  const bool indexed = colours.indexed, black_and_white = colours.black_and_white;
  const int bits = colours.bits;
  const std::size_t row_bytes =
      indexed ? (static_cast<std::size_t>(width) * bits + 7) / 8 : width * std::size_t{3};

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> chunk;
  const auto put32 = [&](std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
      chunk.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  const auto emit = [&](const char* type) {
    const auto length = static_cast<std::uint32_t>(chunk.size());
    for (int shift = 24; shift >= 0; shift -= 8)
      png.push_back(static_cast<std::uint8_t>(length >> shift));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), chunk.begin(), chunk.end());
    const uLong crc = crc32(0, png.data() + start, static_cast<uInt>(png.size() - start));
    for (int shift = 24; shift >= 0; shift -= 8)
      png.push_back(static_cast<std::uint8_t>(crc >> shift));
    chunk.clear();
  };
  put32(static_cast<std::uint32_t>(width));
  put32(static_cast<std::uint32_t>(height));
  chunk.push_back(static_cast<std::uint8_t>(bits));
  chunk.push_back(black_and_white ? 0 : indexed ? 3 : 2); // grey, palette or RGB
  chunk.insert(chunk.end(), {0, 0, 0});                   // deflate, adaptive filters, no interlace
  emit("IHDR");
  if (dots_per_inch > 0) {
    const auto per_metre = static_cast<std::uint32_t>(std::lround(dots_per_inch / 0.0254));
    put32(per_metre);
    put32(per_metre);
    chunk.push_back(1); // the unit is the metre
    emit("pHYs");
  }
  if (indexed && !black_and_white) {
    for (const std::uint32_t rgb : colours.palette)
      chunk.insert(chunk.end(), {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                 static_cast<std::uint8_t>(rgb)});
    emit("PLTE");
  }
  const std::size_t row_length = row_bytes + 1;
  if (indexed && row_length >= 3 && row_length <= kLongestCopy) {
    chunk = RowPacker().Pack(Scanlines(rows, colours, row_bytes, true), row_length, rows.repeated);
  } else {
    std::vector<std::uint8_t> raw = Scanlines(rows, colours, row_bytes, false);
    chunk = Deflate(raw);
  }
  if (chunk.empty())
    throw Error("cannot compress a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels");
  emit("IDAT");
  emit("IEND");
  return png;
}

} // namespace

std::vector<std::uint8_t> EncodePng(const std::uint32_t* pixels, int width, int height,
                                    std::ptrdiff_t stride_pixels, double dots_per_inch) {
  PngRows rows{nullptr, pixels, stride_pixels, width, height, {}};
  return Encode(rows, dots_per_inch);
}

std::vector<std::uint8_t> EncodePng(const std::uint32_t* const* pixel_rows, int width, int height,
                                    double dots_per_inch) {
  PngRows rows{pixel_rows, nullptr, 0, width, height, {}};
  return Encode(rows, dots_per_inch);
}

std::vector<std::uint8_t> EncodePng(const Image& image, double dots_per_inch) {
  return EncodePng(image.pixels.data(), image.width, image.height, image.width, dots_per_inch);
}

Image DecodePng(std::span<const std::uint8_t> bytes) {
  ReadCursor cursor{bytes};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(TakeBytes, &cursor);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    const std::string reason = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    throw Error("not a PNG picture: " + reason);
  }
  cairo_surface_flush(surface);
  Image image;
  image.width = cairo_image_surface_get_width(surface);
  image.height = cairo_image_surface_get_height(surface);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<std::size_t>(y) * image.width + x] = row[x] & 0xFFFFFFu;
  }
  cairo_surface_destroy(surface);
  return image;
}

void WritePng(const Image& image, const std::filesystem::path& path, double dots_per_inch) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = EncodePng(image, dots_per_inch);
  } catch (const Error& error) {
    throw Error("cannot write " + Describe(path) + ": " + error.what());
  }
  WriteWholeFile(path, bytes);
}

Image ReadPng(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("cannot read " + Describe(path));
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    return DecodePng(bytes);
  } catch (const Error& error) {
    throw Error("cannot read " + Describe(path) + ": " + error.what());
  }
}

} // namespace quorvel::platform
