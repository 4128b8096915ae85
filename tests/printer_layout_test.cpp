// The plain printer layout on a recording printer: every box and text position in printer units.
#include "print/printer_layout.h"
#include "support/print_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <utility>

namespace quorvel {
namespace {

using testing::Box;
using testing::BoxesOf;
using testing::PrintFixture;
using testing::SurfaceCall;

// Far below the 0.5 mm modules most tests here use, yet wide enough for positions that have passed
// through single-precision state fields.
constexpr double kNear = 2e-4;
// The bars print in colour 0 whatever bars colour is set, so a frame drawn in this one can be told
// apart by colour alone.
constexpr Colour kRed = 255;

// Compares the four edges only; tests that care about the colour check it themselves. Callers pass
// a right edge that already lacks the pixel described in the first test.
void ExpectBox(const Box& box, double left, double top, double right, double bottom,
               double tolerance = kNear) {
  EXPECT_NEAR(box.left, left, tolerance);
  EXPECT_NEAR(box.top, top, tolerance);
  EXPECT_NEAR(box.right, right, tolerance);
  EXPECT_NEAR(box.bottom, bottom, tolerance);
}

// A control printing in millimetres on a printer that counts millimetres too.
struct MillimetreFixture : PrintFixture {
  // With both sides in millimetres, the numbers given to BarcodePrint and the recorded boxes
  // compare directly, with no conversion in between.
  MillimetreFixture() {
    printer->SetScaleMode(platform::kUnitMillimeters);
    control->SetPrinterScaleMode(qv_Millimeters);
  }
};

// Printed at (10, 30) with height 20 and modules of 0.5, module i must fill 10 + 0.5 * i onwards
// between y 30 and 50. Module 3, if dark, starts at 11.5 and ends one pixel before 12.
TEST(PrinterLayout, ModulesAreAbuttingBoxesFromXOverTheWholeHeightWithoutText) {
  MillimetreFixture f;
  f.control->SetIncludeText(qv_None);
  f.control->SetBarCodeInput(u"CODE39");
  f.control->BarcodePrint(10, 30, u"", -1, 20, 0.5f);

  const std::u16string& modules = f.control->State().Modules;
  const double p = f.Pixel();
  const std::vector<Box> boxes = BoxesOf(*f.printer);
  // Index of the next unread box. A light module consumes none, so the walk also proves that the
  // boxes come in module order.
  std::size_t next = 0;
  for (std::size_t i = 0; i < modules.size(); ++i) {
    if (modules[i] == u'0') continue;
    SCOPED_TRACE(i);
    ASSERT_LT(next, boxes.size());
    // A box's right edge lies one pixel before the next module's left edge, which is why p is
    // taken off here and added back wherever two boxes are said to abut.
    ExpectBox(boxes[next++], 10 + 0.5 * i, 30, 10 + 0.5 * i + 0.5 - p, 50);
  }
  // Catches boxes printed beyond those the dark modules account for.
  EXPECT_EQ(next, boxes.size());
  EXPECT_NEAR(boxes.front().left, 10, 1e-6);

  // A wide bar is three boxes that abut and together cover 1.5 mm.
  const std::size_t wide = modules.find(u"0111");
  ASSERT_NE(wide, std::u16string::npos);
  // The dark modules up to and including the leading 0 are the boxes before the wide bar, so their
  // count is the index of its first box. For 10111 the match is at 1, the range is 10, the count
  // is 1, and boxes[1] to boxes[3] form the bar.
  const auto first = static_cast<std::size_t>(std::count(modules.begin(), modules.begin() + wide + 1, u'1'));
  EXPECT_NEAR(boxes[first + 1].left, boxes[first].right + p, kNear);
  EXPECT_NEAR(boxes[first + 2].left, boxes[first + 1].right + p, kNear);
  // The last box also gives back its missing pixel, making three modules of 0.5.
  EXPECT_NEAR(boxes[first + 2].right + p - boxes[first].left, 1.5, kNear);
  for (const Box& box : boxes)
    EXPECT_EQ(box.colour, 0);
}

// The control's unit stays millimetres while the printer's varies, so each recorded value is
// converted back before it is compared. A layout that mixed up the two units could pass for
// millimetres but not for the rest.
TEST(PrinterLayout, TheModuleKeepsItsWidthInWhateverUnitThePrinterCounts) {
  for (const std::int32_t unit : {platform::kUnitTwips, platform::kUnitPixels, platform::kUnitInches,
                                  platform::kUnitMillimeters, platform::kUnitCentimeters}) {
    SCOPED_TRACE(unit);
    PrintFixture f;
    f.printer->SetScaleMode(unit);
    f.control->SetPrinterScaleMode(qv_Millimeters);
    f.control->SetBarCodeInput(u"CODE39");
    f.control->BarcodePrint(10, 30, u"", -1, 0, 0.33f);
    EXPECT_FLOAT_EQ(f.control->PrinterLineWidth(), 0.33f);
    // The layout has to leave the printer in the unit it was set to; the conversions below also
    // rely on that unit.
    EXPECT_EQ(f.printer->ScaleMode(), unit);
    const Box first = BoxesOf(*f.printer).front();
    // Serves for a width as well as for a position, because changing units only scales and adds no
    // offset.
    const auto in_mm = [&](double value) {
      return f.printer->ScaleX(value, unit, platform::kUnitMillimeters);
    };
    EXPECT_NEAR(in_mm(first.left), 10, 1e-4);
    EXPECT_NEAR(f.printer->ScaleY(first.top, unit, platform::kUnitMillimeters), 30, 1e-4);
    // The pixel is added before converting, since it is measured in the printer's unit like the
    // box edges.
    EXPECT_NEAR(in_mm(first.right - first.left + f.Pixel()), 0.33, 1e-5);
  }
}

// The text takes its ink height from the bottom of the 20 mm box, and two modules of 0.5 stay free
// above it, hence the 1 subtracted from the bars' lower edge. The ink measures come from the state
// after printing.
TEST(PrinterLayout, BarsEndTwoModulesAboveTheInkWhoseLowerEdgeIsOnTheBoxEdge) {
  MillimetreFixture f;
  f.control->SetIncludeText(qv_BcInput);
  f.control->SetTextAlignment(qv_Justify);
  f.control->SetBarCodeInput(u"AB");
  f.control->BarcodePrint(10, 30, u"", -1, 20, 0.5f);

  const ControlState& state = f.control->State();
  // Real glyphs: blank rows above the capitals, and ink below them.
  ASSERT_GT(state.PrinterInkTop, 0);
  ASSERT_GT(state.PrinterInkHeight, 0);
  for (const Box& box : BoxesOf(*f.printer)) {
    EXPECT_NEAR(box.top, 30, kNear);
    EXPECT_NEAR(box.bottom, 30 + 20 - state.PrinterInkHeight - 1, kNear);
  }
  const auto prints = f.printer->Calls(SurfaceCall::kPrint);
  // Justified text goes out one character at a time, so AB makes two prints, the first flush with
  // the left edge of the bars and the last flush with the right.
  ASSERT_EQ(prints.size(), 2u);
  const double span = static_cast<double>(state.Modules.size()) * 0.5;
  EXPECT_EQ(prints[0].text, u"A");
  EXPECT_NEAR(prints[0].x1, 10, kNear);
  EXPECT_EQ(prints[1].text, u"B");
  EXPECT_NEAR(prints[1].x1 + f.printer->TextWidth(u"B"), 10 + span, kNear);
  // A print position is the top of the character cell, and the ink starts PrinterInkTop below it.
  // Adding both ink measures must therefore reach the box's lower edge at 30 + 20 = 50.
  for (const auto& print : prints)
    EXPECT_NEAR(print.y1 + state.PrinterInkTop + state.PrinterInkHeight, 50, kNear);
}

// Each row prints a whole string in one call and states its offset from x as a formula, because
// the text width depends on the font. With a span of 40 and a text of 6, right gives 34 and centre
// 17.
TEST(PrinterLayout, TextAlignments) {
  struct Row {
    std::int32_t alignment;
    std::u16string text;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    double (*x)(double span, double width); // from the origin; width of the whole text
  };
  // The justify row has a single character, which cannot touch both ends and is centred instead.
  // Longer justified text splits into several prints and is checked in the test above.
  const Row rows[] = {
      {qv_Left, u"AB", [](double, double) { return 0.0; }},
      {qv_Right, u"AB", [](double span, double width) { return span - width; }},
      {qv_Center, u"AB", [](double span, double width) { return (span - width) / 2; }},
      {qv_Justify, u"A", [](double span, double width) { return (span - width) / 2; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.alignment);
    MillimetreFixture f;
    f.control->SetIncludeText(qv_BcInput);
    f.control->SetTextAlignment(row.alignment);
    f.control->SetBarCodeInput(row.text);
    f.control->BarcodePrint(10, 30, u"", -1, 20, 0.5f);
    const auto prints = f.printer->Calls(SurfaceCall::kPrint);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].text, row.text);
    const double span = static_cast<double>(f.control->State().Modules.size()) * 0.5;
    EXPECT_NEAR(prints[0].x1, 10 + row.x(span, f.printer->TextWidth(row.text)), kNear);
  }

  // Another alignment prints the text where the printer's position already was.
  MillimetreFixture f;
  f.control->SetIncludeText(qv_BcInput);
  f.control->SetTextAlignment(4);
  f.control->SetBarCodeInput(u"AB");
  // Set before printing and found again in the recorded print, which shows that the layout does
  // not move the x position for this alignment.
  f.printer->SetCurrentX(77);
  f.control->BarcodePrint(10, 30, u"", -1, 20, 0.5f);
  const auto prints = f.printer->Calls(SurfaceCall::kPrint);
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_NEAR(prints[0].x1, 77, kNear);
}

// Unrotated (u, v) relative to the origin, mapped inside the box along by across.
std::pair<double, double> Mapped(std::int32_t orientation, double u, double v, double along, double across) {
  // The box is along wide and across high when upright or upside down, and the two swap for the
  // quarter turns. With along 40 and across 20, the point (10, 5) goes to (5, 30) for qv_90, (30,
  // 15) for qv_180 and (15, 10) for qv_270.
  switch (orientation) {
  case qv_90:
    return {v, along - u};
  case qv_180:
    return {along - u, across - v};
  case qv_270:
    return {across - v, u};
  default:
    return {u, v};
  }
}

// Expected positions are worked out for the upright symbol and then sent through Mapped, so the
// four orientations share one set of formulas. Bars and text must turn about the same box, or they
// would drift apart.
TEST(PrinterLayout, OrientationsTurnBarsAndTextInsideTheSymbolBox) {
  for (const std::int32_t orientation : {qv_0, qv_90, qv_180, qv_270}) {
    SCOPED_TRACE(orientation);
    MillimetreFixture f;
    f.control->SetOrientation(orientation);
    f.control->SetIncludeText(qv_BcInput);
    f.control->SetBarCodeInput(u"AB");
    f.control->BarcodePrint(10, 30, u"", -1, 20, 0.5f);

    const ControlState& state = f.control->State();
    const double m = 0.5, h = 20, p = f.Pixel();
    const double w = state.PrinterBarcodeWidth;
    // Upright length of the bars: the full height less the ink and the two free modules. It is the
    // v of every bar's far corner.
    const double bar = h - state.PrinterInkHeight - 2 * m;
    const std::vector<Box> boxes = BoxesOf(*f.printer);
    std::size_t next = 0;
    for (std::size_t i = 0; i < state.Modules.size(); ++i) {
      if (state.Modules[i] == u'0') continue;
      ASSERT_LT(next, boxes.size());
      // Two opposite corners are mapped, and a turn can swap which is the smaller, hence the min
      // and max below. For module 0 at qv_90 the corners have y = w and w - m + p, so the first of
      // them becomes the bottom.
      const auto [x1, y1] = Mapped(orientation, m * i, 0, w, h);
      const auto [x2, y2] = Mapped(orientation, m * i + m - p, bar, w, h);
      ExpectBox(boxes[next++], 10 + std::min(x1, x2), 30 + std::min(y1, y2), 10 + std::max(x1, x2),
                30 + std::max(y1, y2));
    }
    EXPECT_EQ(next, boxes.size());

    const auto prints = f.printer->Calls(SurfaceCall::kPrint);
    ASSERT_EQ(prints.size(), 2u);
    // The text position is a single point, the top left of the first character's cell in the
    // upright layout, so it is mapped once and needs no sorting.
    const auto [tx, ty] = Mapped(orientation, 0, h - state.PrinterInkHeight - state.PrinterInkTop, w, h);
    EXPECT_NEAR(prints[0].x1, 10 + tx, kNear);
    EXPECT_NEAR(prints[0].y1, 30 + ty, kNear);
    const auto created = f.printer->Calls(SurfaceCall::kCreateFont);
    const auto deleted = f.printer->Calls(SurfaceCall::kDeleteFont);
    // Upright text uses the printer's own font, recorded as handle 0, and creates nothing. A
    // turned symbol creates fonts and must delete them again.
    if (orientation == qv_0) {
      EXPECT_TRUE(created.empty());
      EXPECT_EQ(prints[0].handle, 0u);
    } else {
      ASSERT_EQ(created.size(), 2u);
      // Escapement counts tenths of a degree, so each step in the orientation code adds a quarter
      // turn of 900.
      EXPECT_EQ(created[0].log_font.escapement, (orientation - 1) * 900);
      EXPECT_EQ(prints[0].handle, created[0].handle);
      ASSERT_EQ(deleted.size(), 2u);
      EXPECT_EQ(deleted[0].handle, created[0].handle);
    }
    if (orientation == qv_90) {
      // The first module at the bottom of the box, the bars upward, the text right of them.
      EXPECT_NEAR(boxes.front().bottom, 30 + w, kNear);
      // Printer y grows downwards, so a later bar that stands higher has a smaller top.
      EXPECT_LT(boxes.back().top, boxes.front().top);
      EXPECT_GT(prints[0].x1, boxes.front().right);
    }
  }
}

// A hand-made state of the postal styles, whose encoders need not be there: modules 0.02 inch,
// PrinterBarcodeHeight 0.1 inch, the printer counting inches.
ControlState PostalState(PrintFixture& f, std::int32_t style, std::u16string codes) {
  // Changes the fixture's printer as well as building a state. The state is a copy and the control
  // keeps its own, so a test has to render the returned one.
  f.printer->SetScaleMode(platform::kUnitInches);
  ControlState state = f.control->State();
  state.BarCodeStyle = style;
  state.Modules = std::move(codes);
  state.PrinterScaleMode = qv_Inches;
  state.PrinterLineWidth = 0.02f;
  state.PrinterBarcodeHeight = 0.1f;
  const double n = static_cast<double>(state.Modules.size());
  // n bars of one module with n - 1 gaps of one and a half. Three bars take (2 * 1.5 + 3) * 0.02 =
  // 0.12 inch.
  state.PrinterBarcodeWidth = static_cast<float>(((n - 1) * 1.5 + n) * 0.02);
  state.IncludeText = qv_BcOutput;
  state.TextAlignment = qv_Justify;
  // Two characters, so that justified text has one at each end of the symbol to measure.
  state.DisplayText = u"12";
  state.Orientation = qv_0;
  return state;
}

TEST(PrinterLayout, PostalBarsHaveFixedHeightsFromYAndStandTwoAndAHalfModulesApart) {
  struct Row {
    std::int32_t style;
    std::u16string codes;
    std::vector<std::pair<double, double>> heights; // top and bottom below y, inches
  };
  // For Postnet any code but 0 gives the tall bar, so 2 prints like 1. For Royal Mail, 1 adds the
  // part above the middle, 2 the part below, and 3 both.
  const Row rows[] = {
      {qv_Postnet, u"102", {{0, 0.125}, {0.075, 0.125}, {0, 0.125}}},
      {qv_RoyalMail, u"0123", {{0.075, 0.125}, {0, 0.125}, {0.075, 0.2}, {0, 0.2}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.style);
    PrintFixture f;
    ControlState state = PostalState(f, row.style, row.codes);
    // Goes straight to the layout, because the hand-made state never passes through the control's
    // input.
    RenderToPrinter(state, *f.host, 1, 2);
    const double m = 0.02, p = f.Pixel();
    const std::vector<Box> boxes = BoxesOf(*f.printer);
    ASSERT_EQ(boxes.size(), row.heights.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      SCOPED_TRACE(i);
      // Left edges are 2.5 * 0.02 = 0.05 inch apart: the third bar runs from 1.10 to one pixel
      // before 1.12. The heights come from the table and not from PrinterBarcodeHeight.
      ExpectBox(boxes[i], 1 + 2.5 * m * i, 2 + row.heights[i].first, 1 + 2.5 * m * i + m - p,
                2 + row.heights[i].second, 1e-6);
    }
    // The text goes by PrinterBarcodeHeight alone and overlaps the bars; justified, it spans
    // from the first bar's left edge to the last bar's right edge.
    const auto prints = f.printer->Calls(SurfaceCall::kPrint);
    ASSERT_EQ(prints.size(), 2u);
    // The ink ends at y 2 plus the barcode height of 0.1, while the shortest bars already reach
    // down to 2.125.
    EXPECT_NEAR(prints[1].y1 + state.PrinterInkTop + state.PrinterInkHeight, 2.1, 1e-6);
    EXPECT_NEAR(prints[0].x1, 1, 1e-6);
    EXPECT_NEAR(prints[1].x1 + f.printer->TextWidth(u"2"), boxes.back().right + p, 1e-6);
  }
}

// The bars move 25 modules to the right of x to make room for the frame, so the first starts at 10
// + 12.5 = 22.5. The frame reaches 25 modules past the left edge of the last module, which gives a
// total of 25 + (n - 1) + 25 = n + 49.
TEST(PrinterLayout, ItfFrameSurroundsTheBarsInBarsColourWhileTheBarsPrintBlack) {
  MillimetreFixture f;
  f.control->SetBarsColor(kRed);
  f.control->SetIncludeText(qv_None);
  f.control->SetBarCodeStyle(qv_ITF);
  f.control->SetBarCodeInput(u"1234567890123");
  f.control->BarcodePrint(10, 30, u"", -1, 20, 0.5f);

  const double m = 0.5, p = f.Pixel();
  const double n = static_cast<double>(f.control->State().Modules.size());
  std::vector<Box> bars, frame;
  for (const Box& box : BoxesOf(*f.printer))
    (box.colour == kRed ? frame : bars).push_back(box);
  ASSERT_FALSE(bars.empty());
  for (const Box& box : bars)
    EXPECT_EQ(box.colour, 0);
  EXPECT_NEAR(bars.front().left, 10 + 25 * m, kNear);

  // The boxes come as top, bottom, left and right. The sides run the full height and so overlap
  // the other two at the corners.
  ASSERT_EQ(frame.size(), 4u);
  const double last_module = 10 + 25 * m + (n - 1) * m;
  ExpectBox(frame[0], 10, 30, 10 + (n + 49) * m, 30 + 3 * m);              // top
  ExpectBox(frame[1], 10, 50 - 3 * m, 10 + (n + 49) * m, 50);              // bottom
  ExpectBox(frame[2], 10, 30, 10 + 3 * m, 50);                             // left
  ExpectBox(frame[3], last_module + 22 * m, 30, last_module + 25 * m, 50); // right
  // 22 modules of quiet zone inside the frame before the bars, 21 after them.
  EXPECT_NEAR(bars.front().left - (frame[2].right + p), 22 * m - p, kNear);
  // Measured from the right edge of the last module, one module past last_module, so 22 - 1 = 21
  // remain before the frame.
  EXPECT_NEAR(frame[3].left - (bars.back().right + p), 21 * m, kNear);
}

TEST(PrinterLayout, TurnedItfBarsStayInsideTheirFrameWithItsQuietZones) {
  for (const std::int32_t orientation : {qv_90, qv_180, qv_270}) {
    SCOPED_TRACE(orientation);
    MillimetreFixture f;
    f.control->SetOrientation(orientation);
    f.control->SetBarsColor(kRed);
    f.control->SetBarCodeStyle(qv_ITF);
    f.control->SetBarCodeInput(u"1234567890123");
    f.control->BarcodePrint(10, 30, u"", -1, 20, 0.5f);

    const double m = 0.5, p = f.Pixel();
    // Both start inside out, with the low edges huge and the high ones hugely negative, so the
    // first box merged in sets all four.
    Box bars{1e9, 1e9, -1e9, -1e9, 0}, frame = bars;
    int frame_boxes = 0;
    for (const Box& box : BoxesOf(*f.printer)) {
      Box& bounds = box.colour == kRed ? frame : bars;
      frame_boxes += box.colour == kRed;
      bounds = {std::min(bounds.left, box.left), std::min(bounds.top, box.top),
                std::max(bounds.right, box.right), std::max(bounds.bottom, box.bottom), 0};
    }
    ASSERT_EQ(frame_boxes, 4);
    // Along the bars the frame reaches 25 modules beyond the first module's left edge and 25
    // beyond the last module's, whose box ends a pixel short of its right edge; across them it
    // spans the bars' length.
    const bool turned_across = orientation != qv_180;
    // For the quarter turns the modules run vertically, so the margins before and after the bars
    // are read from top and bottom instead of left and right.
    const double frame_before = turned_across ? bars.top - frame.top : bars.left - frame.left;
    const double frame_after = turned_across ? frame.bottom - bars.bottom : frame.right - bars.right;
    // Which end has the shorter margin depends on the turn, so the two are sorted. The last
    // module's box ends at m - p, leaving 25 * m - (m - p) = 24 * m + p after it.
    EXPECT_NEAR(std::min(frame_before, frame_after), 24 * m + p, kNear);
    EXPECT_NEAR(std::max(frame_before, frame_after), 25 * m, kNear);
    const double across_bars = turned_across ? bars.right - bars.left : bars.bottom - bars.top;
    const double across_frame = turned_across ? frame.right - frame.left : frame.bottom - frame.top;
    EXPECT_NEAR(across_frame, across_bars, kNear);
  }
}

// Red is set as the bars colour so that a frame, if one were printed, would show up among the
// black boxes. The first bar stands at x itself, without the 25 modules ITF adds.
TEST(PrinterLayout, ChinaPostageStartsAtXWithoutAFrame) {
  MillimetreFixture f;
  f.control->SetBarsColor(kRed);
  f.control->SetBarCodeStyle(qv_ChinaPostage);
  f.control->SetBarCodeInput(u"12345");
  f.control->BarcodePrint(10, 30, u"", -1, 20, 0.5f);
  const std::vector<Box> boxes = BoxesOf(*f.printer);
  ASSERT_FALSE(boxes.empty());
  EXPECT_NEAR(boxes.front().left, 10, 1e-6);
  for (const Box& box : boxes)
    EXPECT_EQ(box.colour, 0);
}

} // namespace
} // namespace quorvel
