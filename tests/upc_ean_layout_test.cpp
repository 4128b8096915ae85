/*
 * Checks where the retail layout puts bars and digits for EAN and UPC symbols, with and without
 * add-ons. Retail fills the state from ready-made modules and text, so no encoder takes part;
 * RenderBarcode then draws, and the test reads the recorded boxes and prints back from the
 * surface. The book number test builds its host by hand, since it needs a surface with letter
 * widths of its own. Positions are in twips, 15 to a pixel, and are mostly written as lead room
 * plus modules times module width.
 */
#include "render/screen_layout.h"
#include "render/upc_ean_layout.h"
#include "support/render_rig.h"
#include "support/retail_modules.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using testing::RecordingSurface;
using testing::RenderRig;
using testing::SurfaceCall;

// H = 1200 twips, no borders, ink rows 3 to 11: bar room L = 1200 - 11 * 15 = 1035, so data bars
// end at L - 15 and long bars at L + 12 * 15 / 2.
constexpr double kDataBottom = 1020;
constexpr double kLongBottom = 1125;

struct Symbol {
  std::int32_t style;
  std::u16string modules;
  std::u16string output;
};

Symbol Ean13() {
  return {qv_EAN_13, testing::Ean13Modules("5901234123457"), u"5901234123457"};
}
Symbol UpcA() {
  return {qv_UPC_A, testing::UpcAModules("036000291452"), u"036000291452"};
}
Symbol UpcE() {
  return {qv_UPC_E, testing::UpcEModules("04252614"), u"04252614"};
}
Symbol Ean8() {
  return {qv_EAN_8, testing::Ean8Modules("96385074"), u"96385074"};
}

// The retail layout needs both DrawUpcEanStandard and a text; the last test takes each away in
// turn. With qv_OnePixel a module is 15 twips wide, with qv_TwoPixels 30. Change single fields
// after this call, as it overwrites them.
void Retail(RenderRig& rig, const Symbol& symbol, std::int32_t auto_size) {
  rig.state.BarCodeStyle = symbol.style;
  rig.state.Modules = symbol.modules;
  rig.state.BarCodeOutput = rig.state.DisplayText = symbol.output;
  rig.state.AutoSize = auto_size;
  rig.state.DrawUpcEanStandard = true;
  rig.state.IncludeText = qv_BcOutput;
}

// Also checks that each bar ends at one of the two bottoms, so a bar of some third length fails
// the test instead of just missing from the set. The bottoms hold only for a height of 1200 twips
// without borders.
std::set<double> LongBarStarts(const RenderRig& rig) {
  std::set<double> starts;
  for (const SurfaceCall& box : rig.Boxes()) {
    EXPECT_TRUE(box.y2 == kLongBottom || box.y2 == kDataBottom) << box.y2;
    if (box.y2 == kLongBottom) starts.insert(box.x1);
  }
  return starts;
}

// Only part of the lead room grows with the module width, as the digit keeps its size: 2 * 30 +
// 105 = 165 at two pixels. Borders come on top, so the second row is 30 + 165 + 95 * 30 + 45 =
// 3090 twips long and its first bar stands at 195.
TEST(RenderUpcEanStandard, LeadAndTrailingRoomSetTheLength) {
  struct Row {
    const char* name;
    Symbol symbol;
    std::int32_t auto_size, left, right;
    float length;
    double first_bar;
  };
  // A "0" is 105 twips wide: the lead room at one pixel per module is 2 * 15 + 105.
  const Row rows[] = {
      {"EAN-13", Ean13(), qv_OnePixel, 0, 0, 135 + 95 * 15, 135},
      {"EAN-13 at two pixels with borders", Ean13(), qv_TwoPixels, 30, 45, 30 + 165 + 95 * 30 + 45, 30 + 165},
      {"EAN-8 has no lead room", Ean8(), qv_TwoPixels, 45, 30, 45 + 67 * 30 + 30, 45},
      {"UPC-A without add-on has trailing room", UpcA(), qv_OnePixel, 0, 0, 135 + 95 * 15 + 135, 135},
      {"UPC-E without add-on has trailing room", UpcE(), qv_OnePixel, 0, 0, 135 + 51 * 15 + 135, 135},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderRig rig(4800, 1200);
    Retail(rig, row.symbol, row.auto_size);
    rig.state.BorderLeft = row.left;
    rig.state.BorderRight = row.right;
    RenderBarcode(rig.state, rig.host);
    EXPECT_FLOAT_EQ(rig.host.Width(), row.length);
    ASSERT_FALSE(rig.Boxes().empty());
    EXPECT_DOUBLE_EQ(rig.Boxes().front().x1, row.first_bar);
    // The room has to come from offsets in the layout; padding the modules instead would change
    // the state for the next drawing.
    EXPECT_EQ(rig.state.Modules, row.symbol.modules);
  }
}

TEST(RenderUpcEanStandard, GuardBarsReachIntoTheDigitRow) {
  struct Row {
    const char* name;
    Symbol symbol;
    std::vector<int> long_modules; // first module of each long bar
  };
  const Row rows[] = {
      {"EAN-13 guards", Ean13(), {1, 3, 47, 49, 93, 95}},
      // The first digit 0 has bars at modules 7-8 and 10, the last digit 2 at 86-87 and 89-90.
      {"UPC-A guards and outer digits", UpcA(), {1, 3, 7, 10, 47, 49, 86, 89, 93, 95}},
      {"UPC-E: no centre guard, three end-guard bars", UpcE(), {1, 3, 47, 49, 51}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderRig rig(4800, 1200);
    Retail(rig, row.symbol, qv_OnePixel);
    RenderBarcode(rig.state, rig.host);
    std::set<double> expected;
    // Modules are counted from 1, so module 3 starts at 135 + 2 * 15 = 165. A bar two modules wide
    // is one box, listed by its first module alone, as 86 for 86-87.
    for (const int module : row.long_modules)
      expected.insert(135 + (module - 1) * 15.0);
    EXPECT_EQ(LongBarStarts(rig), expected);
    for (const SurfaceCall& box : rig.Boxes())
      EXPECT_DOUBLE_EQ(box.y1, 0);
  }
}

TEST(RenderUpcEanStandard, DigitGroupsSpanTheirHalves) {
  RenderRig rig(4800, 1200);
  Retail(rig, Ean13(), qv_OnePixel);
  RenderBarcode(rig.state, rig.host);
  const auto prints = rig.Prints();
  ASSERT_EQ(prints.size(), 13u);
  std::u16string digits;
  std::vector<double> x;
  for (const SurfaceCall& print : prints) {
    digits += print.text;
    x.push_back(print.x1);
    EXPECT_DOUBLE_EQ(print.y1, 1035 - (3 - 2) * 15); // ink from two pixels below the bar room
  }
  EXPECT_EQ(digits, u"5901234123457");
  // Groups start one pixel into their halves; 40 modules minus a digit, over five gaps.
  const std::vector<double> expected = {0, 210, 309, 408, 507, 606, 705, 900, 999, 1098, 1197, 1296, 1395};
  // The gap is (40 * 15 - 105) / 5 = 99: the left group's digits start from 210 to 705 and the
  // right group's from 900 to 1395.
  EXPECT_EQ(x, expected);
}

TEST(RenderUpcEanStandard, UpcDigitsOutsideTheGuards) {
  struct Row {
    Symbol symbol;
    std::u16string outside;
    std::vector<double> x; // the leading and the trailing digit
  };
  const Row rows[] = {
      {UpcA(), u"02", {0, 135 + 99 * 15}},
      {UpcE(), u"04", {0, 135 + 55 * 15}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.symbol.output.begin(), row.symbol.output.end()));
    RenderRig rig(4800, 1200);
    Retail(rig, row.symbol, qv_OnePixel);
    RenderBarcode(rig.state, rig.host);
    const auto prints = rig.Prints();
    ASSERT_GE(prints.size(), 2u);
    // Relies on the print order: the leading digit comes first and the trailing one last. The
    // latter stands four modules past the symbol, 95 + 4 = 99 for UPC-A and 51 + 4 = 55 for UPC-E.
    EXPECT_EQ(prints.front().text + prints.back().text, row.outside);
    EXPECT_EQ((std::vector<double>{prints.front().x1, prints.back().x1}), row.x);
  }
}

TEST(RenderUpcEanStandard, AddOnDigitsStandAboveTheirShorterBars) {
  struct Row {
    const char* name;
    Symbol symbol;
    std::int32_t auto_size;
    float length;
    double add_on_start; // where the add-on's first module lies
    double text_x;
  };
  // For the EAN-13 row, 95 modules and a gap of 10 put the add-on at 105, and its 20 modules end
  // the drawing at 125. Two digits are 210 twips wide, so the text starts (600 - 210) / 2 = 195
  // twips into the add-on.
  const Row rows[] = {
      // Centred over 20 modules from 105 modules after the symbol start.
      {"EAN-13 at two pixels",
       {qv_EAN_13,
        testing::Ean13Modules("5901234123457") + std::u16string(10, u'0') + testing::AddOnModules("12"),
        u"5901234123457 12"},
       qv_TwoPixels,
       165 + 125 * 30,
       165 + 105 * 30,
       165 + 105 * 30 + (20 * 30 - 210) / 2},
      // At one pixel the UPC add-ons stand 14 modules off, and there is no trailing room.
      {"UPC-A at one pixel",
       {qv_UPC_A,
        testing::UpcAModules("036000291452") + std::u16string(14, u'0') + testing::AddOnModules("12"),
        u"036000291452 12"},
       qv_OnePixel,
       135 + 129 * 15,
       135 + 109 * 15,
       135 + 109 * 15 + (20 * 15 - 210) / 2},
      {"UPC-E at one pixel, five digits",
       {qv_UPC_E,
        testing::UpcEModules("04252614") + std::u16string(14, u'0') + testing::AddOnModules("52495"),
        u"04252614 52495"},
       qv_OnePixel,
       135 + 112 * 15,
       135 + 65 * 15,
       135 + 65 * 15 + (47 * 15 - 5 * 105) / 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderRig rig(4800, 1200);
    Retail(rig, row.symbol, row.auto_size);
    RenderBarcode(rig.state, rig.host);
    EXPECT_FLOAT_EQ(rig.host.Width(), row.length);
    int add_on_bars = 0;
    for (const SurfaceCall& box : rig.Boxes()) {
      // Passes over the main symbol; the count of the bars left proves that the checks below ran
      // at all.
      if (box.x1 < row.add_on_start) continue;
      ++add_on_bars;
      EXPECT_DOUBLE_EQ(box.y1, 11 * 15); // the add-on's ink height and two rows lower
      EXPECT_DOUBLE_EQ(box.y2, kLongBottom);
    }
    EXPECT_GT(add_on_bars, 5);
    const auto prints = rig.Prints();
    // The add-on's text is printed last and as one string, unlike the single digits of the main
    // symbol.
    const SurfaceCall& add_on = prints.back();
    EXPECT_EQ(add_on.text, row.symbol.output.substr(row.symbol.output.find(u' ') + 1));
    EXPECT_DOUBLE_EQ(add_on.x1, row.text_x);
    EXPECT_DOUBLE_EQ(add_on.y1, -3 * 15); // its ink starts at the top border
  }
}

// A stand-in font in which "B" is wider than the rest.
class WideB : public RecordingSurface {
public:
  using RecordingSurface::RecordingSurface;
  // In pixels, ISBN 0317-8471 takes 111, the ISSN and ISMN labels 14 * 7 = 98; the result is in
  // twips.
  double TextWidth(std::u16string_view text) override {
    double pixels = 0;
    for (const char16_t c : text)
      pixels += c == u'B' ? 20 : 7;
    return pixels * 15;
  }
};

TEST(RenderUpcEanStandard, BookNumberLineIsCentredAsIfItBeganWithIsbn) {
  struct Row {
    std::int32_t style;
    std::u16string label;
  };
  const Row rows[] = {
      {qv_ISSN, u"ISSN 0317-8471"}, {qv_ISBN, u"ISBN 0317-8471"}, {qv_ISMN, u"ISMN 0317-8471"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.style);
    auto surface = std::make_unique<WideB>(15, 15);
    // The host takes over the surface, so this pointer is good only as long as the host lives.
    WideB* recorder = surface.get();
    platform::MemoryHost host(std::move(surface), std::make_unique<testing::InkBox>(15, 15),
                              std::make_unique<platform::MemoryClipboard>(), {.width = 4800, .height = 1200});
    host.MeasuringBox().SetExtent(5000, 5000);
    ControlState state;
    state.TwipsPerPixelX = state.TwipsPerPixelY = 15;
    state.Orientation = qv_0;
    state.ValidInput = true;
    state.BarCodeStyle = row.style;
    state.Modules = testing::Ean13Modules("9770317847001");
    state.BarCodeOutput = state.DisplayText = u"9770317847001";
    state.ISBNOutput = u"0317-8471";
    state.AutoSize = qv_TwoPixels;
    state.DrawUpcEanStandard = true;
    state.IncludeText = qv_BcOutput;
    state.PrinterScaleMode = qv_Centimeters;
    RenderBarcode(state, host);
    const auto prints = recorder->Calls(SurfaceCall::kPrint);
    ASSERT_FALSE(prints.empty());
    // The start is the same for all three styles: (2850 - 1665) / 2 + 165 = 757.5, rounded to the
    // even 758. Centring ISSN by its own 98 pixels would start it 97.5 twips further right.
    EXPECT_EQ(prints.back().text, row.label);
    // "ISBN 0317-8471" is 13 * 7 + 20 pixels wide; the symbol starts 2 * 2 + 7 pixels in.
    EXPECT_DOUBLE_EQ(prints.back().x1, RoundHalfEven((95 * 30 - 111 * 15) / 2.0 + 165));
    EXPECT_DOUBLE_EQ(prints.back().y1, -3 * 15);
    for (const SurfaceCall& box : recorder->Calls(SurfaceCall::kFillBox))
      EXPECT_DOUBLE_EQ(box.y1, 11 * 15);
  }
}

TEST(RenderUpcEanStandard, DigitFontIsReducedForThisDrawingOnly) {
  struct Row {
    float control_size, printed_size;
  };
  // Each digit is 1.1 pixels per point wide: six fit 78 pixels up to 11.8 points.
  const Row rows[] = {{20, 11.8f}, {6, 6}};
  // Six digits at 11.8 points take 6 * 1.1 * 11.8 = 77.88 pixels, at 11.9 already 78.54, so 20
  // points come down to 11.8; 6 points need 39.6 pixels and stay.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control_size);
    RenderRig rig(4800, 1200);
    rig.surface->width_per_point = 1.1;
    rig.surface->GetFont()->SetSize(row.control_size);
    Retail(rig, Ean13(), qv_TwoPixels);
    RenderBarcode(rig.state, rig.host);
    const auto prints = rig.Prints();
    ASSERT_EQ(prints.size(), 13u);
    for (const SurfaceCall& print : prints)
      EXPECT_NEAR(print.font_size, row.printed_size, 1e-4);
    // The control's own font must have its size back, or the next drawing would start from the
    // reduced one.
    EXPECT_FLOAT_EQ(rig.surface->GetFont()->Size(), row.control_size);
  }
}

TEST(RenderUpcEanStandard, TurnedWithTheBars) {
  RenderRig rig(1200, 4800);
  Retail(rig, Ean13(), qv_TwoPixels);
  rig.state.Orientation = qv_90;
  RenderBarcode(rig.state, rig.host);
  const auto prints = rig.Prints();
  ASSERT_EQ(prints.size(), 13u);
  for (const SurfaceCall& print : prints)
    EXPECT_NE(print.handle, 0u);
  EXPECT_EQ(rig.surface->Calls(SurfaceCall::kCreateFont).size(), 13u);
  // As many fonts are deleted as were created, one per turned digit, so repeated drawing does not
  // pile up handles.
  EXPECT_EQ(rig.surface->Calls(SurfaceCall::kDeleteFont).size(), 13u);
  // The leading digit stands below the symbol's start, which is now at the bottom.
  EXPECT_DOUBLE_EQ(prints.front().y1, rig.host.Height() - 0 - 1);
  EXPECT_FLOAT_EQ(rig.host.Height(), 165 + 95 * 30);
}

// With either condition missing the plain layout is used: no lead room, so the width is 95 * 15 =
// 1425, and one common bottom for the bars.
TEST(RenderBarcode, RetailLayoutOnlyWithTextAndTheOption) {
  struct Row {
    const char* name;
    bool option;
    std::int32_t include_text;
  };
  const Row rows[] = {{"option off", false, qv_BcOutput}, {"no text", true, qv_None}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderRig rig(4800, 1200);
    Retail(rig, Ean13(), qv_OnePixel);
    rig.state.DrawUpcEanStandard = row.option;
    rig.state.IncludeText = row.include_text;
    RenderBarcode(rig.state, rig.host);
    EXPECT_FLOAT_EQ(rig.host.Width(), 95 * 15);
    std::set<double> bottoms;
    for (const SurfaceCall& box : rig.Boxes())
      bottoms.insert(box.y2);
    EXPECT_EQ(bottoms.size(), 1u);
  }
}

} // namespace
} // namespace quorvel
