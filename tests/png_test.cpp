// PNG encoding: every picture reads back pixel for pixel in the smallest form that holds it, and
// says its resolution.
#include "headless/png.h"
#include "platform/error.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorvel::platform {
namespace {

// A picture of width x height cycling through the first colours of count distinct ones.
Image Colours(int width, int height, int count) {
  Image image{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    const auto k = static_cast<std::uint32_t>((i * 7 + i / width) % count);
    image.pixels.push_back(count == 2 ? (k ? 0xFFFFFFu : 0u) : (k * 0x010305u + 0x102030u) & 0xFFFFFFu);
  }
  return image;
}

// Bars the full height with a few rows of their own, as a barcode with text: rows that repeat,
// long runs of one byte and rows too long for one copy.
Image Bars(int width, int height, std::uint32_t ink, std::uint32_t paper) {
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool text_row = y > height - 4 && x % 7 == y % 3;
      image.pixels.push_back((x / 3 + x / 11) % 2 == 0 || text_row ? ink : paper);
    }
  return image;
}

std::uint32_t BigEndian(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// Offset of a chunk's data, or 0.
std::size_t Chunk(const std::vector<std::uint8_t>& png, const std::string& type) {
  for (std::size_t at = 8; at + 8 <= png.size(); at += 12 + BigEndian(png, at))
    if (std::string(png.begin() + at + 4, png.begin() + at + 8) == type) return at + 8;
  return 0;
}

TEST(Png, ReadsBackInTheSmallestExactForm) {
  struct Case {
    Image image;
    int bit_depth, colour_type; // 0 grey, 2 RGB, 3 palette
  };
  Image two_colours = Colours(13, 5, 2);
  for (std::uint32_t& pixel : two_colours.pixels)
    pixel = pixel ? 0x003366u : 0xE0F0FFu;
  const std::vector<Case> cases = {
      {Colours(13, 5, 2), 1, 0}, // black and white, a row that ends mid-byte
      {two_colours, 1, 3},       // any other two colours
      {Colours(9, 4, 3), 2, 3},
      {Colours(7, 6, 16), 4, 3},
      {Colours(33, 9, 17), 8, 3},
      {Colours(40, 40, 256), 8, 3},
      {Colours(40, 40, 257), 8, 2},
      {Image{1, 1, {0x123456u}}, 1, 3},
      // Rows around deflate's longest copy of 258 bytes and far beyond, rows of one byte.
      {Bars(2056, 9, 0, 0xFFFFFFu), 1, 0},
      {Bars(2064, 5, 0, 0xFFFFFFu), 1, 0},
      {Bars(2072, 5, 0, 0xFFFFFFu), 1, 0},
      {Bars(9001, 5, 0x003366u, 0xFFFFFFu), 1, 3},
      {Bars(700, 30, 0x003366u, 0xFFFFFFu), 1, 3},
      {Bars(8, 12, 0, 0xFFFFFFu), 1, 0},
      {Bars(17, 12, 0, 0xFFFFFFu), 1, 0},
      // A run of repeated rows long enough for every sum of zlib's check to wrap many times.
      {Bars(40, 32000, 0, 0xFFFFFFu), 1, 0},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> png = EncodePng(c.image);
    const std::size_t header = Chunk(png, "IHDR");
    ASSERT_NE(header, 0u);
    EXPECT_EQ(png[header + 8], c.bit_depth) << c.image.width << "x" << c.image.height;
    EXPECT_EQ(png[header + 9], c.colour_type) << c.image.width << "x" << c.image.height;
    const Image back = DecodePng(png);
    EXPECT_EQ(back.width, c.image.width);
    EXPECT_EQ(back.height, c.image.height);
    EXPECT_EQ(back.pixels, c.image.pixels) << c.image.width << "x" << c.image.height;
  }
}

TEST(Png, IgnoresTheUnusedByteAndFollowsTheStride) {
  const std::vector<std::uint32_t> rows = {0xFF000000u, 0xFFFFFFFFu, 0x12345678u, //
                                           0x00FFFFFFu, 0x00000000u, 0x9ABCDEF0u};
  const Image back = DecodePng(EncodePng(rows.data(), 2, 2, 3, 0));
  EXPECT_EQ(back.pixels, (std::vector<std::uint32_t>{0, 0xFFFFFF, 0xFFFFFF, 0}));
  EXPECT_EQ(Chunk(EncodePng(rows.data(), 2, 2, 3, 0), "pHYs"), 0u);
}

TEST(Png, SaysItsResolution) {
  for (const double dpi : {96.0, 300.0, 203.0}) {
    const std::vector<std::uint8_t> png = EncodePng(Colours(4, 4, 2), dpi);
    const std::size_t phys = Chunk(png, "pHYs");
    ASSERT_NE(phys, 0u);
    EXPECT_NEAR(BigEndian(png, phys) * 0.0254, dpi, 0.02);
    EXPECT_EQ(BigEndian(png, phys + 4), BigEndian(png, phys));
    EXPECT_EQ(png[phys + 8], 1); // metres
  }
  EXPECT_THROW(EncodePng(Image{}), Error);
}

} // namespace
} // namespace quorvel::platform
