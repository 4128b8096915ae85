/*
 * Renders a barcode onto an in-memory host, then compares what Picture and CopyToClipboard hand
 * out with the pixels on the control surface. The fixture builds a host with a measuring box and a
 * clipboard, plus a state of seven fixed modules, so no encoder runs. Each test sets ValidInput
 * itself and calls RenderBarcode before asking for a picture, since the result depends on the last
 * drawing.
 */
#include "headless/cairo_surface.h"
#include "headless/memory_clipboard.h"
#include "headless/memory_host.h"
#include "render/picture.h"
#include "render/screen_layout.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace quorvel {
namespace {

class PictureTest : public ::testing::Test {
protected:
  PictureTest() {
    auto clipboard = std::make_unique<platform::MemoryClipboard>();
    // Taken before the move below. The host owns the clipboard from then on, so this pointer is
    // good only while host_ lives.
    clipboard_ = clipboard.get();
    host_ = std::make_unique<platform::MemoryHost>(
        platform::CreateControlSurface(15, 15), platform::CreateMeasuringBox(15, 15), std::move(clipboard),
        platform::MemoryHostOptions{.width = 1200, .height = 3600});
    state_.TwipsPerPixelX = state_.TwipsPerPixelY = 15;
    state_.AutoSize = qv_TwoPixels;
    state_.Orientation = qv_90;
    state_.BarCodeStyle = qv_Code39;
    state_.Modules = u"1011001";
    state_.BorderLeft = state_.BorderRight = 225;
    state_.BorderTop = state_.BorderBottom = 30;
    clipboard_->SetData({.width = 1, .height = 1, .pixels = {0}}, 7); // something from before
  }

  std::unique_ptr<platform::MemoryHost> host_;
  platform::MemoryClipboard* clipboard_ = nullptr;
  ControlState state_;
};

TEST_F(PictureTest, IsTheWholeSurfaceAsLastDrawn) {
  state_.ValidInput = true;
  RenderBarcode(state_, *host_);
  const auto picture = Picture(state_, *host_);
  ASSERT_TRUE(picture);
  // Turned with the bars, borders and the extra thickness included.
  EXPECT_EQ(picture->width, 1200 / 15);
  // Seven modules of 2 pixels at 15 twips are 210 twips; with 225 at either end that makes 660, or
  // 44 pixels.
  EXPECT_EQ(picture->height, (7 * 2 * 15 + 450) / 15);
  const platform::Image shown = host_->ControlSurface().GetImage();
  EXPECT_EQ(picture->pixels, shown.pixels);
  // The first bar is at the bottom, 15 border pixels up, across from the top border.
  EXPECT_EQ(picture->At(2, picture->height - 16), 0u);
  // Rows 29 to 43 are the border, so row 28 is the last one of the first bar.
  EXPECT_EQ(picture->At(2, picture->height - 15), 0xFFFFFFu);

  CopyToClipboard(state_, *host_);
  ASSERT_TRUE(clipboard_->picture);
  EXPECT_EQ(clipboard_->format, platform::kClipboardBitmap);
  EXPECT_EQ(clipboard_->picture->pixels, shown.pixels);
}

TEST_F(PictureTest, RejectedInputCrossMeetsTheCornersAfterAStretchedDrawing) {
  state_.ValidInput = true;
  state_.AutoSize = qv_NoAutoSize;
  state_.Orientation = qv_0;
  // At 15 twips per pixel this is 200 by 40 pixels, the size asserted below.
  host_->ResizeControl(3000, 600);
  RenderBarcode(state_, *host_);
  state_.ValidInput = false;
  RenderBarcode(state_, *host_);
  const platform::Image cross = host_->ControlSurface().GetImage();
  ASSERT_EQ(cross.width, 200);
  ASSERT_EQ(cross.height, 40);
  // The far corners are one past the last pixel, so the lines end a few pixels short of them.
  const auto black_near = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        // Clamping keeps probes at the corners inside the image. The window is wider than tall
        // because the diagonals move about five pixels across for each row.
        const int px = std::clamp(x + dx, 0, 199), py = std::clamp(y + dy, 0, 39);
        if (cross.At(px, py) == 0) return true;
      }
    return false;
  };
  for (const auto& [x, y] : {std::pair{0, 0}, {199, 0}, {0, 39}, {199, 39}, {100, 20}})
    EXPECT_TRUE(black_near(x, y)) << x << "," << y;
}

TEST_F(PictureTest, RejectedInputHandsOutNothing) {
  state_.ValidInput = false;
  RenderBarcode(state_, *host_);
  EXPECT_EQ(Picture(state_, *host_), nullptr);
  CopyToClipboard(state_, *host_);
  // The constructor left a picture with format 7 here, so an untouched clipboard would fail both
  // checks.
  EXPECT_FALSE(clipboard_->picture); // emptied, and nothing put on it
  EXPECT_EQ(clipboard_->format, 0);
}

} // namespace
} // namespace quorvel
