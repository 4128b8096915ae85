/*
 * Checks bar drawing against boxes worked out by hand: a test fills a control state, draws it
 * through a rig that records the surface calls, and compares corners and, in some tests, colours.
 * A pixel is 15 twips throughout, and a bar's far corner lies inside the bar, one pixel short of
 * where the next module begins. The turned boxes expected of a whole rendering follow the same
 * point mapping that the rotation table pins down, so a change to that mapping shows up in both
 * places.
 */
#include "render/bars.h"
#include "render/geometry.h"
#include "render/screen_layout.h"
#include "support/render_rig.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using testing::RenderRig;
using testing::SurfaceCall;

using Box = std::vector<double>;

// Keeps the drawing order and drops the colour, so a comparison fails on a box too many, a box
// missing or two boxes swapped. Colours need a check of their own.
std::vector<Box> Corners(const std::vector<SurfaceCall>& boxes) {
  std::vector<Box> corners;
  for (const SurfaceCall& box : boxes)
    corners.push_back({box.x1, box.y1, box.x2, box.y2});
  return corners;
}

// The runs replace the modules in the same string, each char16_t holding a length as its value,
// not as a digit: 11 0 1 000 111 becomes 2, 1, 1, 3, 3. Empty input still yields one run, of
// length zero.
TEST(ModulesToRuns, OneCharacterPerRunOfEqualModules) {
  struct Row {
    std::u16string modules;
    std::u16string runs;
  };
  const Row rows[] = {
      {u"1101000111", {2, 1, 1, 3, 3}},
      {u"111", {3}},
      {u"0011", {2, 2}}, // a leading space run still comes first
      {u"", {0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.modules.begin(), row.modules.end()));
    ControlState state;
    state.Modules = row.modules;
    ModulesToRuns(state);
    EXPECT_EQ(state.Modules, row.runs);
  }
}

// At two pixels a module is 30 twips, so the second bar of "101" starts at 2 * 30 = 60 and ends at
// 60 + 30 - 15 = 75. At one pixel with a border of 45, the last bar of "1011" runs from 45 + 2 *
// 15 = 75 to 75 + 30 - 15 = 90.
TEST(DrawBars, OneBoxPerBarRunWithBothCornersInside) {
  struct Row {
    const char* name;
    std::u16string modules;
    std::int32_t auto_size;
    std::int32_t left;
    std::vector<Box> boxes;
  };
  const Row rows[] = {
      {"spaces are not drawn", u"101", qv_TwoPixels, 0, {{0, 10, 15, 90}, {60, 10, 75, 90}}},
      {"a run of three is one box", u"1110", qv_OnePixel, 0, {{0, 10, 30, 90}}},
      {"from the left border", u"1011", qv_OnePixel, 45, {{45, 10, 45, 90}, {75, 10, 90, 90}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderRig rig;
    rig.state.Modules = row.modules;
    rig.state.AutoSize = row.auto_size;
    rig.state.BorderLeft = row.left;
    rig.state.BarsColor = 0x336699;
    DrawBars(rig.state, rig.host, PixelsPerModule(rig.state), 10, 90);
    EXPECT_EQ(Corners(rig.Boxes()), row.boxes);
    for (const SurfaceCall& box : rig.Boxes())
      EXPECT_EQ(box.colour, 0x336699);
    // Drawing works in runs, but the caller's modules must come out as they went in.
    EXPECT_EQ(rig.state.Modules, row.modules);
  }
}

// A half turn maps x to width - 1 - x and y to height - 1 - y. A quarter turn swaps the axes:
// qv_90 gives (y, height - 1 - x), so (30, 0) lands on (0, 1394), and qv_270 gives (width - 1 - y,
// x). An orientation outside the four sets the points to zero.
TEST(RotateLine, MapsTheLayoutFrameForEachOrientation) {
  struct Row {
    std::int32_t orientation;
    float width, height;
    Box in, out;
  };
  const Row rows[] = {
      {qv_0, 1425, 900, {0, 0, 15, 100}, {0, 0, 15, 100}},
      {qv_180, 1425, 900, {0, 0, 15, 100}, {1424, 899, 1409, 799}},
      {qv_90, 900, 1425, {30, 0, 44, 500}, {0, 1394, 500, 1380}},
      {qv_270, 900, 1425, {30, 0, 44, 500}, {899, 30, 399, 44}},
      {0, 900, 1425, {30, 10, 44, 500}, {0, 0, 0, 0}},
      {7, 900, 1425, {30, 10, 44, 500}, {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.orientation);
    RenderRig rig(row.width, row.height);
    rig.state.Orientation = row.orientation;
    // RotateLine writes its results over its arguments, so it gets integer copies and the table
    // row stays intact.
    auto x1 = static_cast<std::int32_t>(row.in[0]), y1 = static_cast<std::int32_t>(row.in[1]);
    auto x2 = static_cast<std::int32_t>(row.in[2]), y2 = static_cast<std::int32_t>(row.in[3]);
    RotateLine(rig.state, rig.host, x1, y1, x2, y2);
    EXPECT_EQ((Box{double(x1), double(y1), double(x2), double(y2)}), row.out);

    // One point alone leaves the second untouched.
    std::int32_t px = static_cast<std::int32_t>(row.in[0]), py = static_cast<std::int32_t>(row.in[1]);
    // The marker in x2 is what says there is no second point; y2 holds an arbitrary value to show
    // that it is left alone as well.
    std::int32_t none = kNoSecondPoint, kept = 12345;
    RotateLine(rig.state, rig.host, px, py, none, kept);
    EXPECT_EQ(px, row.out[0]);
    EXPECT_EQ(py, row.out[1]);
    EXPECT_EQ(none, kNoSecondPoint);
    EXPECT_EQ(kept, 12345);
  }
}

// The expected 119 comes from the barcode's own length, 4 modules * 30 twips = 120, and not from
// the 4800 the control starts with. For qv_90 the first bar, 0 to 15 along the code, therefore
// runs from 119 down to 104.
TEST(RenderBarcode, TurnedBarsStartAtTheOrientationsStart) {
  // "1011" at two pixels: a bar of one module at 0 and one of two modules at 2, across the whole
  // thickness of 300 twips (the far corner is the first twip past the control).
  struct Row {
    std::int32_t orientation;
    std::vector<Box> boxes;
  };
  const Row rows[] = {
      {qv_0, {{0, 0, 15, 300}, {60, 0, 105, 300}}},
      {qv_90, {{0, 119, 300, 104}, {0, 59, 300, 14}}},    // from the bottom, tops on the left
      {qv_180, {{119, 299, 104, -1}, {59, 299, 14, -1}}}, // upside down
      {qv_270, {{299, 0, -1, 15}, {299, 60, -1, 105}}},   // from the top, tops on the right
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.orientation);
    const bool horizontal = row.orientation == qv_0 || row.orientation == qv_180;
    // The long side follows the code's direction, so all four orientations lay out the same bars
    // over the same thickness.
    RenderRig rig(horizontal ? 4800 : 300, horizontal ? 300 : 4800);
    rig.state.Orientation = row.orientation;
    rig.state.Modules = u"1011";
    RenderBarcode(rig.state, rig.host);
    EXPECT_EQ(Corners(rig.Boxes()), row.boxes);
  }
}

// The two bars are drawn first and the bearer bars after them, which is why the frame is looked up
// at indexes 2 and 3. The bearers start at 0 and not at the left border of 150, and their length
// is the 120 twips of modules plus both side borders, 420 in all. Top and bottom borders still
// hold them in: 30 from the top, and 1200 - 30 = 1170 at the lower edge.
TEST(DrawBars, ItfBearerBarsSpanTheWholeControl) {
  RenderRig rig(4800, 1200);
  rig.state.BarCodeStyle = qv_ITF;
  rig.state.Modules = u"1010";
  rig.state.BorderLeft = rig.state.BorderRight = 150;
  rig.state.BorderTop = rig.state.BorderBottom = 30;
  rig.state.BarsColor = 255;
  RenderBarcode(rig.state, rig.host);
  const auto boxes = Corners(rig.Boxes());
  ASSERT_EQ(boxes.size(), 4u);
  const double length = 4 * 2 * 15 + 300;
  EXPECT_EQ(boxes[2], (Box{0, 30, length, 30 + 45}));
  EXPECT_EQ(boxes[3], (Box{0, 1170 - 45, length, 1170}));
  for (const SurfaceCall& box : rig.Boxes())
    EXPECT_EQ(box.colour, 255);
}

// A pixel row turns into twips as 30 + 15 * row, so rows 6 to 11 give 120 to 195 and row 18 gives
// 300. In the Postnet row both "1" and "9" come out tall, and "0" short.
TEST(DrawPostalBars, RowsAreFixedBelowTheTopBorder) {
  struct Row {
    const char* name;
    std::int32_t style, auto_size;
    std::u16string codes;
    std::vector<Box> boxes;
  };
  const Row rows[] = {
      // Tall Postnet bars cover pixel rows 0 to 11, short ones 6 to 11; five pixels apart.
      {"Postnet",
       qv_Postnet,
       qv_TwoPixels,
       u"190",
       {{0, 30, 15, 195}, {75, 30, 90, 195}, {150, 120, 165, 195}}},
      // Royal Mail: "0" rows 7 to 11, "1" 0 to 11, "2" 7 to 18, "3" 0 to 18; three pixels apart.
      {"Royal Mail",
       qv_RoyalMail,
       qv_OnePixel,
       u"0123",
       {{0, 135, 0, 195}, {45, 30, 45, 195}, {90, 135, 90, 300}, {135, 30, 135, 300}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Two very different thicknesses, with text switched on, must give identical boxes: neither
    // the control's height nor the text may stretch or move postal bars.
    for (const float thickness : {600.0f, 3000.0f}) {
      RenderRig rig(4800, thickness);
      rig.state.BarCodeStyle = row.style;
      rig.state.AutoSize = row.auto_size;
      rig.state.Modules = row.codes;
      rig.state.BorderTop = 30;
      rig.state.IncludeText = qv_BcOutput;
      rig.state.DisplayText = u"12";
      RenderBarcode(rig.state, rig.host);
      EXPECT_EQ(Corners(rig.Boxes()), row.boxes);
    }
  }
}

} // namespace
} // namespace quorvel
