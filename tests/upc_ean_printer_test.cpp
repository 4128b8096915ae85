// The retail layout of the UPC/EAN family on a recording printer. The module strings come from
// the standard's tables (support/retail_modules), not from the encoders.
#include "print/printer_layout.h"
#include "support/print_fixture.h"
#include "support/retail_modules.h"
#include "support/u16.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using testing::Box;
using testing::BoxesOf;
using testing::PrintFixture;
using testing::SurfaceCall;

// Tolerance in millimetres. The state keeps its sizes as float while the expected positions are
// computed in double, so exact equality would fail.
constexpr double kNear = 2e-4;
constexpr double kModule = 0.33; // mm
constexpr double kHeight = 25;
constexpr float kX = 10, kY = 30;
// Millimetres per pixel of the recording printer.
constexpr double kMmPerDot = testing::kPrinterTwipsPerDot * 25.4 / 1440;

// A run of module numbers, counted from 1 with both ends included. A range may cover light modules
// too: {47, 51} of UPC-E takes in bars 47, 49 and 51, and the spaces between are skipped by the
// loop over the modules.
struct Range {
  int first, last;
};

// The printer counts millimetres; the control prints 0.33 mm modules 25 mm high at (10, 30).
ControlState RetailState(PrintFixture& f, std::int32_t style, std::u16string modules, std::u16string output,
                         float font_points) {
  // Positions, heights and text widths in these tests are all in millimetres, so the unit is set
  // before anything is measured or drawn.
  f.printer->SetScaleMode(platform::kUnitMillimeters);
  f.printer->SetFont(std::make_shared<platform::Font>(u"Arial", font_points));
  // The state is a local value, so what a test changes in it afterwards goes to the rendering
  // through the argument.
  ControlState state = f.control->State();
  state.BarCodeStyle = style;
  state.Modules = std::move(modules);
  // The output is copied here and moved on the next line. In the other order this field would
  // receive a moved-from string.
  state.BarCodeOutput = output;
  state.DisplayText = std::move(output);
  state.PrinterScaleMode = qv_Millimeters;
  state.PrinterLineWidth = static_cast<float>(kModule);
  state.PrinterBarcodeHeight = static_cast<float>(kHeight);
  // Counted from state.Modules, as the parameter has been moved from by now. The 95 modules of an
  // EAN-13 give 31.35 mm.
  state.PrinterBarcodeWidth = static_cast<float>(static_cast<double>(state.Modules.size()) * kModule);
  state.DrawUpcEanStandard = true;
  state.IncludeText = qv_None; // the retail layout prints its digits all the same
  state.Orientation = qv_0;
  return state;
}

struct Printed {
  std::u16string text;
  double x;
};

TEST(UpcEanPrinter, FamiliesPlaceLongBarsAndDigitGroups) {
  // The first digit of a group starts at start and the last one ends at start + span. With {2, 6,
  // 4.5, 40}, characters 2 to 7 fill the stretch from 4.5 to 44.5 modules.
  struct Group {
    std::size_t from, count; // 1-based characters of the output
    double start, span;      // modules from the first module
  };
  // With leading set, the first character stands alone to the left of the bars and pushes them
  // right. trailing is the 1-based place of a character that stands alone to the right, two
  // modules past the last bar: 97 for the 95 modules of UPC-A, 53 for the 51 of UPC-E.
  struct Row {
    std::int32_t style;
    std::u16string modules;
    std::u16string output;
    bool leading;
    std::vector<Group> groups;
    std::size_t trailing; // 0: none
    double trailing_at;
    std::vector<Range> long_bars;
  };
  const Row rows[] = {
      {qv_EAN_13,
       testing::Ean13Modules("4006381333931"),
       u"4006381333931",
       true,
       {{2, 6, 4.5, 40}, {8, 6, 50.5, 40}},
       0,
       0,
       {{1, 3}, {47, 47}, {49, 49}, {93, 95}}},
      {qv_EAN_8,
       testing::Ean8Modules("96385074"),
       u"96385074",
       false,
       {{1, 4, 4.5, 26}, {5, 4, 36.5, 26}},
       0,
       0,
       {{1, 3}, {33, 33}, {35, 35}, {65, 67}}},
      {qv_UPC_A,
       testing::UpcAModules("036000291452"),
       u"036000291452",
       true,
       {{2, 5, 11.5, 33}, {7, 5, 50.5, 33}},
       12,
       97,
       {{1, 10}, {47, 47}, {49, 49}, {86, 95}}},
      {qv_UPC_E,
       testing::UpcEModules("04252614"),
       u"04252614",
       true,
       {{2, 6, 4.5, 42}},
       8,
       53,
       {{1, 3}, {47, 51}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.style);
    PrintFixture f;
    f.printer->width_per_point = 1; // small digits: the font of 6 points stays
    ControlState state = RetailState(f, row.style, row.modules, row.output, 6);
    RenderToPrinter(state, *f.host, kX, kY);

    const double m = kModule, p = f.Pixel();
    const double digit = f.printer->TextWidth(u"0");
    // A leading digit takes x = 10 itself, and the bars begin after its width and a gap of two
    // modules. Without one the bars begin at x = 10.
    const double start = row.leading ? kX + digit + 2 * m : kX;
    // The ink sizes are read after the rendering, since they belong to the font the digits were
    // printed in. base is the level where the ink height of a digit is left above the bottom edge
    // at 30 + 25 = 55 mm.
    const double base = kY + kHeight - state.PrinterInkHeight;
    const std::vector<Box> boxes = BoxesOf(*f.printer);
    // Walks the recorded boxes in step with the dark modules: neighbouring dark modules are
    // expected as separate boxes, not as one wide bar.
    std::size_t next = 0;
    for (std::size_t i = 0; i < row.modules.size(); ++i) {
      if (row.modules[i] == u'0') continue;
      const int k = static_cast<int>(i) + 1;
      SCOPED_TRACE(k);
      bool long_bar = false;
      for (const Range& range : row.long_bars)
        long_bar = long_bar || (k >= range.first && k <= range.last);
      // Long bars reach down between the digits. Short ones stop 1.5 modules above base, which
      // leaves 2.5 modules, 0.825 mm, between them and the ink of the digits.
      const double bottom =
          long_bar ? base + (state.PrinterInkHeight + state.PrinterInkTop) / 2 : base - 1.5 * m;
      ASSERT_LT(next, boxes.size());
      const Box& box = boxes[next++];
      EXPECT_NEAR(box.left, start + m * i, kNear);
      // The right edge lies one pixel short of the next module's left edge.
      EXPECT_NEAR(box.right, start + m * i + m - p, kNear);
      EXPECT_NEAR(box.top, kY, kNear);
      EXPECT_NEAR(box.bottom, bottom, kNear);
    }
    // No box may be left over, so nothing is drawn for a light module or past the last one.
    EXPECT_EQ(next, boxes.size());

    std::vector<Printed> expected;
    if (row.leading) expected.push_back({row.output.substr(0, 1), kX});
    for (const Group& group : row.groups) {
      const std::u16string digits = row.output.substr(group.from - 1, group.count);
      // The step between left edges. The width of the last digit is taken off first so that its
      // right edge meets the end of the span: six digits over 40 modules step by (13.2 - width) /
      // 5. A group needs at least two digits, or this divides by zero.
      const double pitch = (group.span * m - f.printer->TextWidth(digits.substr(digits.size() - 1))) /
                           static_cast<double>(digits.size() - 1);
      for (std::size_t i = 0; i < digits.size(); ++i)
        expected.push_back({digits.substr(i, 1), start + group.start * m + pitch * static_cast<double>(i)});
    }
    if (row.trailing > 0)
      expected.push_back({row.output.substr(row.trailing - 1, 1), start + row.trailing_at * m});

    const auto prints = f.printer->Calls(SurfaceCall::kPrint);
    // The digits are expected one per print call, in the order leading, groups, trailing. The
    // assertion also keeps the indexing below in range.
    ASSERT_EQ(prints.size(), expected.size());
    for (std::size_t i = 0; i < prints.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(prints[i].text, expected[i].text);
      EXPECT_NEAR(prints[i].x1, expected[i].x, kNear);
      // The digits' ink begins one module below base.
      EXPECT_NEAR(prints[i].y1 + state.PrinterInkTop, base + m, kNear);
      EXPECT_FLOAT_EQ(prints[i].font_size, 6);
    }
  }
}

TEST(UpcEanPrinter, DigitsPrintInTheSmallerOfThePrinterFontAndTheFittedSizeWhichIsGivenBack) {
  struct Row {
    float printer_points;
    double boundary; // the size at which six zeros grow wider than 39 modules
    float fitted, printed;
  };
  // Each boundary lies midway between two tenths, so 12.3 fits and 12.4 does not. The printer's 8
  // points are below 12.3 and stay, while 20 points exceed 9.7 and give way to it.
  const Row rows[] = {{8, 12.35, 12.3f, 8}, {20, 9.75, 9.7f, 9.7f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.printer_points);
    PrintFixture f;
    // Solved from the width of six digits, 6 * size * width_per_point * kMmPerDot, set equal to 39
    // modules (12.87 mm) at the boundary size.
    f.printer->width_per_point = 39 * kModule / (6 * row.boundary * kMmPerDot);
    ControlState state = RetailState(f, qv_EAN_13, testing::Ean13Modules("4006381333931"), u"4006381333931",
                                     row.printer_points);
    const platform::FontRef font = f.printer->GetFont();
    RenderToPrinter(state, *f.host, kX, kY);
    EXPECT_NEAR(state.PrinterDigitFontSize, row.fitted, 1e-3);
    const auto prints = f.printer->Calls(SurfaceCall::kPrint);
    ASSERT_EQ(prints.size(), 13u);
    for (const auto& print : prints)
      EXPECT_NEAR(print.font_size, row.printed, 1e-3);
    // The same font object must be back on the printer, and the next check shows that its size was
    // not altered in place.
    EXPECT_EQ(f.printer->GetFont(), font);
    EXPECT_FLOAT_EQ(font->Size(), row.printer_points);
  }
}

TEST(UpcEanPrinter, BookNumbersCarryTheirLineAboveTheBars) {
  struct Row {
    std::int32_t style;
    std::u16string line;
  };
  const Row rows[] = {{qv_ISBN, u"ISBN 978-3-16-148410-0"},
                      {qv_ISMN, u"ISMN 978-3-16-148410-0"},
                      {qv_ISSN, u"ISSN 978-3-16-148410-0"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::U8(row.line));
    PrintFixture f;
    f.printer->width_per_point = 1;
    ControlState state =
        RetailState(f, row.style, testing::Ean13Modules("9783161484100"), u"9783161484100", 6);
    state.ISBNOutput = u"978-3-16-148410-0";
    RenderToPrinter(state, *f.host, kX, kY);

    const double m = kModule;
    const double start = kX + f.printer->TextWidth(u"0") + 2 * m;
    // Every bar starts one module below the line's ink.
    for (const Box& box : BoxesOf(*f.printer))
      EXPECT_NEAR(box.top, kY + m + state.PrinterInkHeight, kNear);
    const auto prints = f.printer->Calls(SurfaceCall::kPrint);
    ASSERT_FALSE(prints.empty());
    // The line is printed after the digits, so it is the last print call.
    const SurfaceCall& line = prints.back();
    EXPECT_EQ(line.text, row.line);
    EXPECT_NEAR(line.y1 + state.PrinterInkTop, kY, kNear);
    // Centred over the 95 modules, not over the leading digit as well. The three lines differ in
    // one letter, and the width of the ISBN one is used for all of them.
    EXPECT_NEAR(line.x1, start + (95 * m - f.printer->TextWidth(u"ISBN 978-3-16-148410-0")) / 2, kNear);
  }
}

TEST(UpcEanPrinter, AddOnDigitsStandCentredAboveTheirShorterBars) {
  struct Row {
    std::int32_t style;
    std::u16string main_modules;
    std::u16string main_output;
    std::string add_on;
    std::int32_t auto_size;
    // All in modules. area_at is main + gap, as in 95 + 14 = 109, and area_width is the width of
    // the add-on's own bars: 20 for two digits, 47 for five.
    int gap, main, area_at, area_width;
  };
  const Row rows[] = {
      {qv_EAN_13, testing::Ean13Modules("4006381333931"), u"4006381333931", "12", qv_TwoPixels, 10, 95, 105,
       20},
      {qv_EAN_13, testing::Ean13Modules("4006381333931"), u"4006381333931", "12345", qv_TwoPixels, 10, 95,
       105, 47},
      {qv_UPC_A, testing::UpcAModules("036000291452"), u"036000291452", "12", qv_OnePixel, 14, 95, 109, 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.add_on);
    PrintFixture f;
    f.printer->width_per_point = 1;
    const std::u16string add_on(row.add_on.begin(), row.add_on.end());
    ControlState state =
        RetailState(f, row.style,
                    row.main_modules + std::u16string(static_cast<std::size_t>(row.gap), u'0') +
                        testing::AddOnModules(row.add_on),
                    row.main_output + u" " + add_on, 6);
    state.AutoSize = row.auto_size;
    RenderToPrinter(state, *f.host, kX, kY);

    const double m = kModule;
    const double start = kX + f.printer->TextWidth(u"0") + 2 * m;
    const double base = kY + kHeight - state.PrinterInkHeight;
    const std::vector<Box> boxes = BoxesOf(*f.printer);
    int add_on_bars = 0;
    for (const Box& box : boxes) {
      // Skips the bars of the main symbol. The add-on's first bar starts exactly at this limit, so
      // kNear is taken off to keep rounding from dropping it.
      if (box.left < start + (row.main + row.gap) * m - kNear) continue;
      ++add_on_bars;
      // The add-on's bars start lower to make room for its digits, one module below their ink, and
      // end level with the long bars of the main symbol.
      EXPECT_NEAR(box.top, kY + state.PrinterInkHeight + m, kNear);
      EXPECT_NEAR(box.bottom, base + (state.PrinterInkHeight + state.PrinterInkTop) / 2, kNear);
    }
    // Without this the loop would pass even if no add-on bar had been drawn.
    EXPECT_GT(add_on_bars, 0);
    const auto prints = f.printer->Calls(SurfaceCall::kPrint);
    ASSERT_FALSE(prints.empty());
    const SurfaceCall& text = prints.back();
    // Unlike the main digits, the add-on is printed as one string in a single call, after all the
    // others.
    EXPECT_EQ(text.text, add_on);
    EXPECT_NEAR(text.x1, start + row.area_at * m + (row.area_width * m - f.printer->TextWidth(add_on)) / 2,
                kNear);
    EXPECT_NEAR(text.y1 + state.PrinterInkTop, kY, kNear);
  }
}

} // namespace
} // namespace quorvel
