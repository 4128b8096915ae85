// Turned pictures on the real surfaces, turned back and measured row by row: the bars and the
// text's ink lie where the upright picture has them, at every resolution and font size.
#include "support/cairo_control.h"

#include <gtest/gtest.h>
#include <string>

namespace quorvel {
namespace {

using platform::Image;

Image TurnedBack(const Image& image, std::int32_t orientation) {
  if (orientation == qv_0) return image;
  const bool sideways = orientation == qv_90 || orientation == qv_270;
  Image upright{sideways ? image.height : image.width, sideways ? image.width : image.height, {}};
  upright.pixels.resize(image.pixels.size());
  for (int y = 0; y < upright.height; ++y)
    for (int x = 0; x < upright.width; ++x) {
      // Where the upright pixel (x, y) went (RotateLine's mapping).
      int sx = x, sy = y;
      if (orientation == qv_90) sx = y, sy = image.height - 1 - x;
      if (orientation == qv_180) sx = image.width - 1 - x, sy = image.height - 1 - y;
      if (orientation == qv_270) sx = image.width - 1 - y, sy = x;
      upright.pixels[static_cast<std::size_t>(y) * upright.width + x] = image.At(sx, sy);
    }
  return upright;
}

// Rows of the upright layout: the bars (the rows that repeat the bars' pattern) and the ink of
// the text under them.
struct Rows {
  int width, height;
  int bars_top, bars_bottom;
  int text_top, text_bottom;
};

Rows Measure(const Image& image) {
  const auto dark = [&](int x, int y) { return (image.At(x, y) & 0xFF) < 0x80; };
  const auto same_row = [&](int a, int b) {
    for (int x = 0; x < image.width; ++x)
      if (dark(x, a) != dark(x, b)) return false;
    return true;
  };
  const auto inked = [&](int y) {
    for (int x = 0; x < image.width; ++x)
      if (dark(x, y)) return true;
    return false;
  };
  Rows rows{image.width, image.height, 0, -1, -1, -1};
  const int pattern = image.height / 4;
  rows.bars_top = pattern;
  while (rows.bars_top > 0 && same_row(rows.bars_top - 1, pattern))
    --rows.bars_top;
  rows.bars_bottom = pattern;
  while (rows.bars_bottom + 1 < image.height && same_row(rows.bars_bottom + 1, pattern))
    ++rows.bars_bottom;
  for (int y = rows.bars_bottom + 1; y < image.height; ++y)
    if (inked(y)) {
      if (rows.text_top < 0) rows.text_top = y;
      rows.text_bottom = y;
    }
  return rows;
}

Rows Drawn(double dpi, float points, std::int32_t orientation) {
  testing::CairoControl rig(static_cast<float>(1440 / dpi));
  BarCode& control = rig.control;
  control.SetFont(std::make_shared<platform::Font>(u"Arial", points));
  control.SetIncludeText(qv_BcOutput);
  control.SetOrientation(orientation);
  control.SetInputAndStyle(u"CODE39", qv_Code39);
  const auto picture = control.Picture();
  EXPECT_TRUE(picture);
  return picture ? Measure(TurnedBack(*picture, orientation)) : Rows{};
}

constexpr double kResolutions[] = {48, 96, 192};
// Sizes in the table of turned heights, on a bound of it, and beyond it up to 40 points.
constexpr float kSizes[] = {8, 9.75f, 14, 24.5f, 26, 32, 40};

TEST(TurnedPicture, BarsAndTextWhereTheUprightPictureHasThem) {
  for (double dpi : kResolutions)
    for (float points : kSizes) {
      const Rows upright = Drawn(dpi, points, qv_0);
      ASSERT_GT(upright.text_top, upright.bars_bottom);
      for (std::int32_t orientation : {qv_90, qv_180, qv_270}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi, " + std::to_string(points) + " pt, orientation " +
                     std::to_string(orientation));
        const Rows turned = Drawn(dpi, points, orientation);
        EXPECT_EQ(turned.width, upright.width);
        EXPECT_EQ(turned.height, upright.height);
        // Text that runs into the bars ends their run of equal rows early.
        EXPECT_EQ(turned.bars_top, upright.bars_top);
        EXPECT_EQ(turned.bars_bottom, upright.bars_bottom);
        EXPECT_NEAR(turned.text_top, upright.text_top, 1);
        EXPECT_NEAR(turned.text_bottom, upright.text_bottom, 1);
      }
    }
}

} // namespace
} // namespace quorvel
