/*
 * Drives RenderBarcode and EnsureMinimumExtent against a recording surface and host, and checks
 * the extents, scales, boxes and prints they leave behind. A test fills in the rig's ControlState,
 * calls one layout function, then reads the host's size and the surface's call list. The state
 * must be complete before the call, because layout takes the modules, borders, style and text
 * metrics from it. Expected lengths are in twips, at 15 twips to the pixel. The Resizing flag is
 * shared state too: it must be up while the control resizes itself and down again afterwards.
 */
#include "render/geometry.h"
#include "render/screen_layout.h"
#include "support/render_rig.h"

#include <gtest/gtest.h>
#include <string>

namespace quorvel {
namespace {

using testing::RenderRig;
using testing::SurfaceCall;

// A run of bar modules whose length is easy to work out: 95 of them at one pixel each take 95 * 15
// = 1425 twips.
std::u16string Ones(std::size_t count) {
  return std::u16string(count, u'1');
}

// Records, for every resize notification, whether the control was resizing itself.
class ResizeWatcher : public platform::HostedControl {
public:
  // Keeps a reference, not a copy, so that Resize sees the flag as it stands at the moment of the
  // notification. The state must therefore outlive the watcher.
  explicit ResizeWatcher(const ControlState& state) : state_(state) {}
  void Resize() override { resizing.push_back(state_.Resizing); }
  void Initialize() override {}
  void InitProperties() override {}
  void ReadProperties(platform::PropertyStore&) override {}
  void WriteProperties(platform::PropertyStore&) override {}
  void Show() override {}
  void Paint() override {}
  void HostClick() override {}
  void HostDblClick() override {}
  void HostMouseDown(std::int16_t, std::int16_t, float, float) override {}
  void HostMouseMove(std::int16_t, std::int16_t, float, float) override {}
  void HostMouseUp(std::int16_t, std::int16_t, float, float) override {}
  // One entry per notification, in order of arrival. A test must check that it is not empty before
  // it draws conclusions from the entries.
  std::vector<bool> resizing;

private:
  const ControlState& state_;
};

TEST(RenderBarcode, DoesNothingBeforeTheOrientationIsSet) {
  RenderRig rig;
  rig.state.Orientation = 0;
  // Modules are present, so the missing orientation is the only reason left for drawing nothing.
  rig.state.Modules = u"101";
  RenderBarcode(rig.state, rig.host);
  EXPECT_TRUE(rig.surface->calls.empty());
  EXPECT_TRUE(rig.host.log.empty());
}

TEST(RenderBarcode, RejectedInputIsABlackCrossAndNoOutput) {
  RenderRig rig(3000, 1200);
  rig.state.ValidInput = false;
  // A bar colour other than black, so that the zero colour expected of the lines below shows that
  // the cross ignores BarsColor.
  rig.state.BarsColor = 255;
  rig.state.BarCodeOutput = u"CODE39W";
  rig.state.Modules = u"1011";
  RenderBarcode(rig.state, rig.host);
  // Exactly one clear and two lines, so none of the modules set above was drawn. The assertion
  // also guards the indexing that follows.
  ASSERT_EQ(rig.surface->calls.size(), 3u);
  EXPECT_EQ(rig.surface->calls[0].kind, SurfaceCall::kClear);
  const auto lines = rig.surface->Calls(SurfaceCall::kLine);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ((std::vector<double>{lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2}),
            (std::vector<double>{0, 0, 3000, 1200}));
  EXPECT_EQ((std::vector<double>{lines[1].x1, lines[1].y1, lines[1].x2, lines[1].y2}),
            (std::vector<double>{0, 1200, 3000, 0}));
  EXPECT_EQ(lines[0].colour, 0);
  EXPECT_EQ(lines[1].colour, 0);
  EXPECT_TRUE(rig.state.BarCodeOutput.empty());
  // The whole log is compared: clearing the output is announced once, and nothing else is logged.
  EXPECT_EQ(rig.host.log, (std::vector<std::string>{"PropertyChanged BarCodeOutput"}));
}

TEST(RenderBarcode, LengthFollowsTheModulesAndTheAutoSize) {
  struct Row {
    const char* name;
    std::int32_t style, auto_size, orientation;
    std::u16string modules;
    std::int32_t left, right;
    float width, height; // expected outer extent; the designed extent is 4800 x 3600
  };
  // Ordinary styles take modules * pixels * 15 plus the left and right borders: 95 * 2 * 15 + 225
  // + 150 = 3225. Postnet and Royal Mail count the pitch from bar to bar and then one last bar: 52
  // Postnet bars at two pixels give 51 * 75 + 30 = 3855. The dimension across the barcode keeps
  // its designed size.
  const Row rows[] = {
      {"one pixel per module", qv_Code39, qv_OnePixel, qv_0, Ones(95), 0, 0, 1425, 3600},
      {"two pixels per module", qv_Code39, qv_TwoPixels, qv_0, Ones(95), 0, 0, 2850, 3600},
      {"borders add to the length", qv_Code39, qv_TwoPixels, qv_0, Ones(95), 225, 150, 3225, 3600},
      {"vertical sets the height", qv_Code39, qv_OnePixel, qv_90, Ones(95), 0, 0, 4800, 1425},
      {"any other orientation counts as vertical", qv_Code39, qv_OnePixel, 7, Ones(95), 0, 0, 4800, 1425},
      {"Postnet at two pixels", qv_Postnet, qv_TwoPixels, qv_0, Ones(52), 0, 0, 3855, 3600},
      {"Postnet at one pixel", qv_Postnet, qv_OnePixel, qv_180, Ones(52), 0, 0, 51 * 3 * 15 + 15, 3600},
      {"Royal Mail with borders", qv_RoyalMail, qv_TwoPixels, qv_270, u"0123", 30, 45, 4800,
       30 + 3 * 75 + 30 + 45},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderRig rig;
    ResizeWatcher watcher(rig.state);
    // Attached before rendering, so that the notifications caused by the automatic resize are
    // recorded.
    rig.host.Attach(&watcher);
    rig.state.BarCodeStyle = row.style;
    rig.state.AutoSize = row.auto_size;
    rig.state.Orientation = row.orientation;
    rig.state.Modules = row.modules;
    rig.state.BorderLeft = row.left;
    rig.state.BorderRight = row.right;
    RenderBarcode(rig.state, rig.host);
    EXPECT_FLOAT_EQ(rig.host.Width(), row.width);
    EXPECT_FLOAT_EQ(rig.host.Height(), row.height);
    // Without this the loop below would pass on an empty record and prove nothing.
    ASSERT_FALSE(watcher.resizing.empty());
    for (const bool resizing : watcher.resizing)
      EXPECT_TRUE(resizing);
    // A flag left up would make a later resize by the host look like the control's own.
    EXPECT_FALSE(rig.state.Resizing);
  }
}

TEST(RenderBarcode, WithoutAutoSizeTheScaleAlongTheBarcodeStretches) {
  for (const std::int32_t orientation : {qv_0, qv_90}) {
    SCOPED_TRACE(orientation);
    RenderRig rig(4800, 3600);
    rig.state.AutoSize = qv_NoAutoSize;
    rig.state.Orientation = orientation;
    rig.state.Modules = Ones(95);
    RenderBarcode(rig.state, rig.host);
    EXPECT_FLOAT_EQ(rig.host.Width(), 4800);
    EXPECT_FLOAT_EQ(rig.host.Height(), 3600);
    const auto scale =
        rig.surface->Calls(orientation == qv_0 ? SurfaceCall::kSetScaleWidth : SurfaceCall::kSetScaleHeight);
    ASSERT_EQ(scale.size(), 1u);
    // The scale is 95 modules * 2 pixels * 15 = 2850 units, laid over the unchanged extent. A
    // 30-unit module thus covers about 50.5 twips of the 4800 width, or about 37.9 of the 3600
    // height.
    EXPECT_DOUBLE_EQ(orientation == qv_0 ? scale[0].x1 : scale[0].y1, 2850);
    // The scale must still be in force after rendering, not just have been requested once.
    EXPECT_DOUBLE_EQ(orientation == qv_0 ? rig.surface->ScaleWidth() : rig.surface->ScaleHeight(), 2850);
  }
}

TEST(RenderBarcode, WideTextShrinksTheFontForThisDrawingOnly) {
  struct Row {
    const char* name;
    float size;
    std::u16string text;
    float printed_size;
  };
  // The control is 95 pixels long; each character is one pixel per point wide.
  const Row rows[] = {
      {"shrinks in half points until it fits", 9.75f, u"ABCDEFGHIJ", 9.25f},
      {"fractions are kept", 9.8f, u"ABCDEFGHIJ", 9.3f},
      {"an exact fit does not shrink", 9.5f, u"ABCDEFGHIJ", 9.5f},
      {"a text that never fits stops at the smallest size", 9.75f, std::u16string(400, u'W'), 1.25f},
      {"a huge font comes down to the size the steps find", 1000.25f, u"ABCDEFGHIJ", 9.25f},
      {"so does one that never fits", 1000.25f, std::u16string(400, u'W'), 1.25f},
      {"beyond half-point steps of a float it still ends", 3e38f, u"ABCDEFGHIJ", 9.45f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderRig rig;
    // Makes widths easy to trace: ten characters at 9.75 points are 97.5 pixels, too wide for 95;
    // one half-point step down gives 9.25 points and 92.5 pixels, which fits. At 9.5 points the
    // text is exactly 95 pixels and stays. From 1.25 the next step would be 0.75. Near 3e38
    // subtracting a half leaves a float unchanged, so plain stepping would never end.
    rig.surface->width_per_point = 1;
    rig.surface->GetFont()->SetSize(row.size);
    rig.state.AutoSize = qv_OnePixel;
    rig.state.Modules = Ones(95);
    rig.state.IncludeText = qv_BcOutput;
    rig.state.TextAlignment = qv_Left;
    rig.state.DisplayText = row.text;
    RenderBarcode(rig.state, rig.host);
    const auto prints = rig.Prints();
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_FLOAT_EQ(prints[0].font_size, row.printed_size);
    // The surface's font is shared beyond this drawing, so the reduced size must not stay in it.
    EXPECT_FLOAT_EQ(rig.surface->GetFont()->Size(), row.size);
  }
}

TEST(RenderBarcode, BarsAndTextShareTheThicknessByTheTextInk) {
  // The box's ink is rows 3 to 11: InkTop 3, InkHeight 9.
  for (const float height : {1200.0f, 2400.0f}) {
    SCOPED_TRACE(height);
    RenderRig rig(4800, height);
    // Adjacent bar modules merge into one box, so four modules give two boxes.
    rig.state.Modules = u"1101";
    rig.state.BorderTop = rig.state.BorderBottom = 30;
    rig.state.IncludeText = qv_BcOutput;
    rig.state.DisplayText = u"AB";
    RenderBarcode(rig.state, rig.host);
    EXPECT_FLOAT_EQ(rig.host.Height(), height);
    const auto boxes = rig.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const SurfaceCall& box : boxes) {
      EXPECT_DOUBLE_EQ(box.y1, 30);
      // For height 1200 the bars end at 975 and the text is printed at 990. Its ink starts three
      // rows lower, at 1035, four pixels below the bars, and its nine rows end at 1170, exactly on
      // the bottom border.
      EXPECT_DOUBLE_EQ(box.y2, height - 13 * 15 - 30); // room for the ink and four pixels
    }
    for (const SurfaceCall& print : rig.Prints())
      EXPECT_DOUBLE_EQ(print.y1, height - 12 * 15 - 30);
  }
}

TEST(EnsureMinimumExtent, ReservesRoomForBarsAndTextInk) {
  struct Row {
    const char* name;
    std::int32_t style;
    std::int32_t include_text;
    std::uint8_t ink_top, ink_height;
    bool retail;
    float thickness; // with 2-pixel borders top and bottom
  };
  // The text adds InkHeight plus InkTop held between 2 and 5: with 9 and 3 the thickness is (18 +
  // 9 + 3) * 15 + 60 = 510 twips. The rows at 0, 2, 5 and 9 pin both ends of that range.
  const Row rows[] = {
      {"bars alone", qv_Code39, qv_None, 3, 9, false, 18 * 15 + 60},
      {"ITF", qv_ITF, qv_None, 3, 9, false, 21 * 15 + 60},
      {"Postnet", qv_Postnet, qv_None, 3, 9, false, 12 * 15 + 60},
      {"Royal Mail", qv_RoyalMail, qv_None, 3, 9, false, 19 * 15 + 60},
      {"text ink", qv_Code39, qv_BcOutput, 3, 9, false, (18 + 9 + 3) * 15 + 60},
      {"InkTop 0 counts as 2", qv_Code39, qv_BcOutput, 0, 9, false, (18 + 9 + 2) * 15 + 60},
      {"InkTop 2", qv_Code39, qv_BcOutput, 2, 9, false, (18 + 9 + 2) * 15 + 60},
      {"InkTop 9 counts as 5", qv_Code39, qv_BcOutput, 9, 9, false, (18 + 9 + 5) * 15 + 60},
      {"InkTop 5", qv_Code39, qv_BcOutput, 5, 9, false, (18 + 9 + 5) * 15 + 60},
      {"retail layout adds a digit cell", qv_EAN_13, qv_BcOutput, 3, 9, true, (18 + 9 + 3 + 15) * 15 + 60},
      {"retail needs the UPC/EAN family", qv_Code39, qv_BcOutput, 3, 9, true, (18 + 9 + 3) * 15 + 60},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::int32_t orientation : {qv_0, qv_270}) {
      // Starts below each expected thickness, so the control has to grow in one direction, while
      // the other side must stay at 100.
      RenderRig rig(100, 100);
      rig.state.Orientation = orientation;
      rig.state.BarCodeStyle = row.style;
      rig.state.IncludeText = row.include_text;
      rig.state.InkTop = row.ink_top;
      rig.state.InkHeight = row.ink_height;
      rig.state.DrawUpcEanStandard = row.retail;
      rig.state.BorderTop = rig.state.BorderBottom = 30;
      EnsureMinimumExtent(rig.state, rig.host);
      EXPECT_FLOAT_EQ(orientation == qv_0 ? rig.host.Height() : rig.host.Width(), row.thickness);
      EXPECT_FLOAT_EQ(orientation == qv_0 ? rig.host.Width() : rig.host.Height(), 100);
      EXPECT_FALSE(rig.state.Resizing);
    }
  }
}

TEST(EnsureMinimumExtent, NeverMakesAThickControlThinner) {
  RenderRig rig(100, 3000);
  rig.state.IncludeText = qv_BcOutput;
  rig.state.InkHeight = 9;
  EnsureMinimumExtent(rig.state, rig.host);
  EXPECT_FLOAT_EQ(rig.host.Height(), 3000);
  // An extent that already suffices must cause no logged host activity, not even a resize to the
  // same size.
  EXPECT_TRUE(rig.host.log.empty());
}

} // namespace
} // namespace quorvel
