// The pictures the control draws, read back by the independent reader: every style it knows, in
// every orientation, at one and two pixels per module, plain and in the retail layout.
#include "control/barcode.h"
#include "core/state.h"
#include "support/cairo_control.h"
#include "support/reader.h"
#include "support/reader_cases.h"
#include "support/u16.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace quorvel {
namespace {

using testing::Symbology;

using testing::CairoControl;

using Row = testing::ReaderCase;

std::optional<std::string> ReadPicture(CairoControl& rig, const Row& row, std::int32_t orientation,
                                       std::int32_t auto_size, bool retail) {
  BarCode& control = rig.control;
  control.SetUseCheckCode(row.use_check);
  control.SetAutoSize(auto_size);
  control.SetDrawUpcEanStandard(retail);
  control.SetOrientation(orientation);
  control.SetInputAndStyle(row.input, row.style);
  EXPECT_TRUE(control.ValidInput());
  const auto picture = control.Picture();
  if (!picture) return std::nullopt;
  // The picture is the whole control, as the host shows it.
  const double twips_per_pixel = rig.control.State().TwipsPerPixelX;
  EXPECT_EQ(picture->width, static_cast<int>(std::nearbyint(rig.host.Width() / twips_per_pixel)));
  EXPECT_EQ(picture->height, static_cast<int>(std::nearbyint(rig.host.Height() / twips_per_pixel)));
  const auto reading = testing::Read(*picture, row.symbology, row.options);
  if (!reading.found) return std::nullopt;
  return reading.text;
}

// At 96 and 120 pixels per inch, and at 192, where a pixel is 7.5 twips and the borders, whole
// twips, lie between the pixel edges. There one-pixel modules are out of reach: each run's start,
// rounded to whole twips, may land on either side of a pixel edge.
TEST(RenderReader, PicturesReadInEveryOrientation) {
  for (const float twips_per_pixel : {15.0f, 12.0f, 7.5f}) {
    for (const Row& row : testing::ReaderCases()) {
      for (const bool retail : {false, true}) {
        if (retail && !row.retail) continue;
        for (const std::int32_t auto_size : {qv_OnePixel, qv_TwoPixels}) {
          if (twips_per_pixel == 7.5f && auto_size == qv_OnePixel) continue;
          CairoControl rig(twips_per_pixel);
          for (const std::int32_t orientation : {qv_0, qv_90, qv_180, qv_270}) {
            SCOPED_TRACE(testing::U8(row.input) + " style " + std::to_string(row.style) + " orientation " +
                         std::to_string(orientation) + " auto-size " + std::to_string(auto_size) +
                         (retail ? " retail" : " plain") + " twips per pixel " +
                         std::to_string(twips_per_pixel));
            EXPECT_EQ(ReadPicture(rig, row, orientation, auto_size, retail), row.read);
          }
        }
      }
    }
  }
}

TEST(RenderReader, StretchedPicturesRead) {
  for (const Row& row : testing::ReaderCases()) {
    if (row.style != qv_Code39 && row.style != qv_Code128 && row.input != u"590123412345") continue;
    for (const std::int32_t orientation : {qv_0, qv_90, qv_180, qv_270}) {
      SCOPED_TRACE(testing::U8(row.input) + " orientation " + std::to_string(orientation));
      CairoControl rig;
      BarCode& control = rig.control;
      control.SetAutoSize(qv_NoAutoSize);
      control.SetDrawUpcEanStandard(row.retail);
      control.SetOrientation(orientation);
      const bool horizontal = orientation == qv_0 || orientation == qv_180;
      rig.host.ResizeControl(horizontal ? 9000 : 2400, horizontal ? 2400 : 9000);
      control.SetInputAndStyle(row.input, row.style);
      // Without auto-size the control keeps the host's extent and the barcode spans it.
      EXPECT_FLOAT_EQ(rig.host.Width(), horizontal ? 9000 : 2400);
      EXPECT_FLOAT_EQ(rig.host.Height(), horizontal ? 2400 : 9000);
      const auto picture = control.Picture();
      ASSERT_TRUE(picture);
      const auto reading = testing::Read(*picture, row.symbology, row.options);
      EXPECT_TRUE(reading.found);
      EXPECT_EQ(reading.text, row.read);
    }
  }
}

} // namespace
} // namespace quorvel
