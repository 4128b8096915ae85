/*
 * Checks how text is measured, turned, placed and fitted for the screen and for a printer. Most
 * tests use the recording rig, where character widths and ink rows are plain numbers, so the
 * expected positions can be worked out by hand; a few use real surfaces and fonts and compare
 * measurements with each other instead. In the functions that take a printer pointer, null selects
 * the control's surface. Results come back through fields of the control state or through the
 * surface's call log, so each test fills the state first, calls one function and then reads them.
 */
#include "headless/cairo_surface.h"
#include "render/bars.h"
#include "render/text.h"
#include "support/render_rig.h"
#include "support/u16.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

using testing::RecordingSurface;
using testing::RenderRig;
using testing::SurfaceCall;

// Pixel rows of a character cell: blank ones above the ink, rows that hold ink, and blank ones
// below. Blank rows inside the ink are in none of the three.
struct Ink {
  int top, height, bottom;
  bool operator==(const Ink&) const = default;
};

// Measured on the real measuring box with the real default font.
class RealInk : public ::testing::Test {
protected:
  Ink Measure(std::u16string text) {
    state_.DisplayText = std::move(text);
    MeasureTextInk(state_, host_, nullptr);
    return {state_.InkTop, state_.InkHeight, state_.InkBottom};
  }
  platform::MemoryHost host_{platform::CreateControlSurface(15, 15), platform::CreateMeasuringBox(15, 15),
                             std::make_unique<platform::MemoryClipboard>()};
  ControlState state_;
};

TEST_F(RealInk, CountsOnlyRowsThatHoldInk) {
  const Ink zero = Measure(u"0");
  // TextHeight answers in twips here, and 15 twips make a pixel row.
  const int cell = static_cast<int>(host_.ControlSurface().TextHeight(u"0") / 15);
  EXPECT_EQ(zero.top + zero.height + zero.bottom, cell); // a "0" has no blank row inside
  EXPECT_GT(zero.top, 0);
  EXPECT_GT(zero.bottom, 0);

  // The equals sign's two bars leave blank rows between them.
  const Ink equals = Measure(u"=");
  // Two bars need at least two rows of ink, and the gap between them makes the sum fall short of
  // the cell.
  EXPECT_GE(equals.height, 2);
  EXPECT_LT(equals.top + equals.height + equals.bottom, cell);
  EXPECT_GT(equals.top, zero.top);

  // Blank text is measured as "0"; all characters are laid over each other.
  EXPECT_EQ(Measure(u""), zero);
  EXPECT_EQ(Measure(u"   "), zero);
  EXPECT_EQ(Measure(u"000"), zero);
  // The "g" reaches below the "0" and so shortens the blank part at the bottom, while the "0"
  // still sets the top.
  const Ink descender = Measure(u"0g");
  EXPECT_EQ(descender.top, zero.top);
  EXPECT_LT(descender.bottom, zero.bottom);
}

TEST_F(RealInk, FollowsTheControlsFont) {
  const Ink small = Measure(u"0");
  // Only the control's font is changed. The measuring box must take it over by itself, which the
  // checks on box_font prove.
  host_.ControlSurface().GetFont()->SetSize(19.5f);
  host_.ControlSurface().GetFont()->SetBold(true);
  const Ink large = Measure(u"0");
  EXPECT_GT(large.height, small.height + 5);
  const platform::FontRef box_font = host_.MeasuringBox().GetFont();
  EXPECT_EQ(box_font->Name(), u"Arial");
  EXPECT_FLOAT_EQ(box_font->Size(), 19.5f);
  EXPECT_TRUE(box_font->Bold());
}

// A text measured again is not scanned again; what it gives must be what a first scan gives, for
// every font and text, whatever was measured before on the box.
TEST(MeasureTextInk, MeasuredAgainAsMeasuredFresh) {
  struct Item {
    std::u16string font, text;
    float size;
    bool bold, italic;
  };
  // Neighbours differ in their ink: a measure kept under too coarse a key gives a wrong one.
  const std::vector<Item> items = {
      {u"DejaVu Sans", u"0", 8.25f, false, false},    {u"DejaVu Sans", u"0", 20.0f, false, false},
      {u"DejaVu Sans", u"0", 20.5f, false, false},    {u"DejaVu Serif", u"0", 20.0f, false, false},
      {u"DejaVu Sans", u"0g", 20.0f, false, false},   {u"DejaVu Sans", u"=", 20.0f, false, false},
      {u"DejaVu Sans", u"Q", 20.0f, false, true},     {u"DejaVu Sans", u"0", 33.0f, true, false},
      {u"DejaVu Sans", u"4006", 8.25f, false, false}, {u"DejaVu Sans", u"6004", 8.25f, false, false},
  };

  // Sets every font property that the items vary, so nothing of the item before is left on the
  // shared host.
  const auto measure = [](const Item& item, platform::MemoryHost& host, ControlState& state) {
    const platform::FontRef font = host.ControlSurface().GetFont();
    font->SetName(item.font);
    font->SetSize(item.size);
    font->SetBold(item.bold);
    font->SetItalic(item.italic);
    state.DisplayText = item.text;
    MeasureTextInk(state, host, nullptr);
    return Ink{state.InkTop, state.InkHeight, state.InkBottom};
  };
  const auto new_host = [] {
    return platform::MemoryHost(platform::CreateControlSurface(15, 15), platform::CreateMeasuringBox(15, 15),
                                std::make_unique<platform::MemoryClipboard>());
  };
  // Each alone on a thread of its own, whose measures are its own.
  std::vector<Ink> fresh(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Joined at once, so the threads never overlap and fresh[i] is written before it is read.
    std::thread([&, i] {
      platform::MemoryHost host = new_host();
      ControlState state;
      fresh[i] = measure(items[i], host, state);
    }).join();
  }
  platform::MemoryHost host = new_host();
  ControlState state;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t n = 0; n < items.size(); ++n) {
      // Forwards, then backwards: in the second round an item follows a different neighbour, and
      // the last one is measured twice in a row.
      const std::size_t i = round == 0 ? n : items.size() - 1 - n;
      SCOPED_TRACE(testing::U8(items[i].font + u" " + items[i].text) + " round " + std::to_string(round));
      EXPECT_EQ(measure(items[i], host, state), fresh[i]);
    }
  }
}

TEST(MeasureTextInk, RowsOfTheScannedCell) {
  struct Row {
    const char* name;
    int first, last;
    std::set<int> blank;
    Ink ink;
  };
  // The cell has 15 rows. Rows 3 to 11 are 9 of ink with 3 left on either side. Rows 4 to 10
  // without 6, 7 and 8 are 4 of ink, with 4 above and 4 below. A first row of 99 and a last of 98
  // match no row, and then the whole cell counts as ink.
  const Row rows[] = {
      {"one band", 3, 11, {}, {3, 9, 3}},
      {"two bands", 4, 10, {6, 7, 8}, {4, 4, 4}},
      {"no ink: the whole cell", 99, 98, {}, {0, 15, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderRig rig;
    rig.box->first_ink_row = row.first;
    rig.box->last_ink_row = row.last;
    rig.box->blank_rows = row.blank;
    rig.state.DisplayText = u"ABBA";
    MeasureTextInk(rig.state, rig.host, nullptr);
    EXPECT_EQ((Ink{rig.state.InkTop, rig.state.InkHeight, rig.state.InkBottom}), row.ink);
    // Each character is printed alone at the box's corner, once however often the text holds it.
    const auto prints = rig.box->Calls(SurfaceCall::kPrint);
    // Stops the test here on a wrong count, as the next lines index the entries.
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[0].text, u"A");
    EXPECT_EQ(prints[1].text, u"B");
    for (const SurfaceCall& print : prints) {
      EXPECT_EQ(print.x1, 0);
      EXPECT_EQ(print.y1, 0);
    }
  }
}

TEST(MeasureTextInk, ForAPrinterInPrinterUnits) {
  RenderRig rig;
  // 30 pixels of 2 twips make the cell of 60 units, so a box row counts for 4: the box's 3, 9 and
  // 3 rows become 12, 36 and 12.
  RecordingSurface printer(2, 2);
  printer.text_height_pixels = 30; // a "0" cell of 60 printer units against 15 box pixels
  printer.GetFont()->SetName(u"Courier New");
  printer.GetFont()->SetSize(20);
  rig.state.DisplayText = u"12";
  // Values that no measurement would give here, to show that measuring for a printer leaves the
  // screen's fields alone.
  rig.state.InkTop = 1, rig.state.InkHeight = 2, rig.state.InkBottom = 3;
  MeasureTextInk(rig.state, rig.host, &printer);
  EXPECT_FLOAT_EQ(rig.state.PrinterInkTop, 12);
  EXPECT_FLOAT_EQ(rig.state.PrinterInkHeight, 36);
  EXPECT_FLOAT_EQ(rig.state.PrinterInkBottom, 12);
  EXPECT_EQ(rig.state.InkTop, 1);
  EXPECT_EQ(rig.state.InkHeight, 2);
  EXPECT_EQ(rig.state.InkBottom, 3);
  EXPECT_EQ(rig.box->GetFont()->Name(), u"Courier New");
  EXPECT_FLOAT_EQ(rig.box->GetFont()->Size(), 20);
}

TEST(RotatedFontHeight, NearestWholePointSizeInTheScreensPixels) {
  // Heights at 96 dpi (the table; beyond it the same rule of the nearest whole point size), then
  // at 48 and 192 dpi, rounded half to even; a printer always takes the 96 dpi height.
  struct Row {
    float size;
    std::int16_t at96, at48, at192;
  };
  // 8.25 points go to 8, which is 10.67 pixels at 96 dpi, so 11. The other columns scale that
  // rounded height: 11 halves to 5.5 and goes to 6, 13 halves to 6.5 and also goes to 6. Heights
  // are negative because a Windows font height below zero means the character height rather than
  // the cell height.
  const Row rows[] = {
      {1, -8, -4, -16},      {6.5f, -8, -4, -16},     {6.6f, -9, -4, -18},     {8.25f, -11, -6, -22},
      {9.75f, -13, -6, -26}, {10.5f, -13, -6, -26},   {10.51f, -15, -8, -30},  {12, -16, -8, -32},
      {18, -24, -12, -48},   {24.5f, -32, -16, -64},  {24.6f, -33, -16, -66},  {26, -35, -18, -70},
      {40, -53, -26, -106},  {40.5f, -53, -26, -106}, {40.6f, -55, -28, -110},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    // 1440 twips to the inch: 15, 30 and 7.5 twips per pixel are 96, 48 and 192 dpi.
    for (const auto& [tpp, height] : {std::pair{15.0f, row.at96}, {30.0f, row.at48}, {7.5f, row.at192}}) {
      RenderRig rig(4800, 3600, tpp);
      rig.surface->GetFont()->SetSize(row.size);
      EXPECT_EQ(RotatedFontHeight(rig.state, rig.host, nullptr), height) << tpp;
      RecordingSurface printer;
      printer.GetFont()->SetSize(row.size);
      // Gives the screen font another size than most rows, so a height wrongly taken from it would
      // show.
      rig.surface->GetFont()->SetSize(40);
      EXPECT_EQ(RotatedFontHeight(rig.state, rig.host, &printer), row.at96) << tpp;
    }
  }
  // However coarse the screen, a turned font has a height: 0 would ask for the default one.
  RenderRig coarse(4800, 3600, 1440);
  EXPECT_EQ(RotatedFontHeight(coarse.state, coarse.host, nullptr), -1);
}

TEST(OutputText, TurnedTextUsesAFontThatLivesForOneCallOnly) {
  struct Row {
    std::int32_t orientation;
    std::int32_t escapement;
    double x, y; // where (30.4, 10.6) of the layout lands in a 1425 x 900 control
  };
  // The layout point is rounded to (30, 11) and then turned inside the control. At 90 degrees x
  // becomes 11 and y becomes 900 - 30 - 1 = 869. The sides differ, so mixing up width and height
  // would show. Escapements are in tenths of a degree.
  const Row rows[] = {
      {qv_0, 0, 30, 11},
      {qv_90, 900, 11, 900 - 30 - 1},
      {qv_180, 1800, 1425 - 30 - 1, 900 - 11 - 1},
      {qv_270, 2700, 1425 - 11 - 1, 30},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.orientation);
    RenderRig rig(1425, 900);
    rig.state.Orientation = row.orientation;
    rig.surface->GetFont()->SetBold(true);
    rig.surface->GetFont()->SetItalic(true);
    rig.surface->GetFont()->SetUnderline(true);
    rig.surface->SetCurrentX(30.4);
    rig.surface->SetCurrentY(10.6);
    OutputText(rig.state, rig.host, u"42", nullptr);

    const auto& calls = rig.surface->calls;
    if (row.orientation == qv_0) {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].handle, 0u);
    } else {
      // The order matters: the old font must be selected again before the turned one is deleted,
      // since a font should not be deleted while it is in use. Setting the position is not logged
      // and so adds no entry.
      ASSERT_EQ(calls.size(), 5u);
      const platform::FontHandle font = calls[0].handle;
      EXPECT_EQ(calls[0].kind, SurfaceCall::kCreateFont);
      EXPECT_EQ(calls[0].log_font.height, -13);
      EXPECT_EQ(calls[0].log_font.escapement, row.escapement);
      EXPECT_EQ(calls[0].log_font.orientation, row.escapement);
      EXPECT_EQ(calls[0].log_font.weight, platform::Font::kBoldWeight);
      EXPECT_TRUE(calls[0].log_font.italic);
      EXPECT_EQ(calls[0].log_font.face_name, u"Arial");
      EXPECT_EQ(calls[1].kind, SurfaceCall::kSelectFont);
      EXPECT_EQ(calls[1].handle, font);
      EXPECT_EQ(calls[2].kind, SurfaceCall::kPrint);
      EXPECT_EQ(calls[2].handle, font); // printed in the turned font
      EXPECT_EQ(calls[3].kind, SurfaceCall::kSelectFont);
      EXPECT_EQ(calls[3].handle, 0u); // the previous font is back
      EXPECT_EQ(calls[4].kind, SurfaceCall::kDeleteFont);
      EXPECT_EQ(calls[4].handle, font);
    }
    const auto prints = rig.Prints();
    EXPECT_EQ(prints.back().text, u"42");
    EXPECT_EQ(prints.back().x1, row.x);
    EXPECT_EQ(prints.back().y1, row.y);
  }
}

TEST(OutputText, LongFaceNamesAreCutAndLargeFontsKeepTheirHeight) {
  RenderRig rig;
  rig.state.Orientation = qv_90;
  rig.surface->GetFont()->SetName(std::u16string(40, u'F'));
  rig.surface->GetFont()->SetSize(26);
  OutputText(rig.state, rig.host, u"7", nullptr);
  const auto created = rig.surface->Calls(SurfaceCall::kCreateFont);
  ASSERT_EQ(created.size(), 1u);
  // A Windows LOGFONT has room for 32 characters of face name, the closing null included, so 31
  // remain.
  EXPECT_EQ(created[0].log_font.face_name, std::u16string(31, u'F'));
  EXPECT_EQ(created[0].log_font.height, -35);
}

TEST(OutputText, OnAPrinterMapsInsideTheBarcodesBoxAtItsOrigin) {
  RenderRig rig;
  RecordingSurface printer(1, 1);
  rig.state.Orientation = qv_90;
  // The position handed over already includes the origin. It has to be taken off before turning
  // and added again after: (3, 4) in a box 50 long becomes (4, 50 - 3), without the extra 1 that
  // the screen subtracts.
  printer.SetCurrentX(100 + 3); // origin (100, 200), layout point (3, 4)
  printer.SetCurrentY(200 + 4);
  OutputText(rig.state, rig.host, u"1", &printer, 50, 20, 100, 200);
  const auto prints = printer.Calls(SurfaceCall::kPrint);
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_FLOAT_EQ(prints[0].x1, 100 + 4);
  EXPECT_FLOAT_EQ(prints[0].y1, 200 + 50 - 3);
  EXPECT_EQ(printer.Calls(SurfaceCall::kCreateFont).size(), 1u);
  EXPECT_EQ(printer.Calls(SurfaceCall::kDeleteFont).size(), 1u);
  // With a printer given, the control's own surface must see no call at all.
  EXPECT_TRUE(rig.surface->calls.empty());
}

TEST(RotatePrinterLine, MapsInsideTheBox) {
  struct Row {
    std::int32_t orientation;
    std::vector<float> out;
  };
  // (1, 2)-(3, 4.5) in a box 10 along and 6 across.
  const Row rows[] = {
      {qv_0, {1, 2, 3, 4.5f}},   {qv_90, {2, 9, 4.5f, 7}}, {qv_180, {9, 4, 7, 1.5f}},
      {qv_270, {4, 1, 1.5f, 3}}, {5, {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.orientation);
    ControlState state;
    state.Orientation = row.orientation;
    float x1 = 1, y1 = 2, x2 = 3, y2 = 4.5f;
    RotatePrinterLine(state, x1, y1, x2, y2, 10, 6);
    EXPECT_EQ((std::vector<float>{x1, y1, x2, y2}), row.out);
    // With kNoSecondPoint as x2 only the first point is turned. The 77 shows that y2 is not
    // touched.
    float px = 1, py = 2, none = kNoSecondPoint, kept = 77;
    RotatePrinterLine(state, px, py, none, kept, 10, 6);
    EXPECT_EQ((std::vector<float>{px, py, none, kept}),
              (std::vector<float>{row.out[0], row.out[1], -999, 77}));
  }
}

TEST(DrawScreenText, PlacesTheLineByAlignment) {
  struct Row {
    const char* name;
    std::int32_t alignment;
    std::u16string text;
    double char_twips;
    std::vector<double> x; // from BorderLeft 150; 1000 twips available
  };
  // 1240 - 150 - 90 leaves 1000 twips. Justified text is printed character by character: the last
  // starts at 1150 - 100 = 1050 and the middle one halfway, at 600. The odd width of 301 leaves
  // 699 to share, and its half, 349.5, must be cut to 349.
  const Row rows[] = {
      {"justified: first at the left border, last ends at the right",
       qv_Justify,
       u"ABC",
       100,
       {150, 600, 1050}},
      {"justified single character is centred", qv_Justify, u"A", 301, {150 + 349}},
      {"centred", qv_Center, u"ABC", 301.0 / 3, {150 + 349}},
      {"left", qv_Left, u"ABC", 100, {150}},
      {"right, from the outer extent", qv_Right, u"ABC", 100, {1240 - 300 - 90}},
      {"unknown alignment prints nothing", 4, u"ABC", 100, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderRig rig(1240, 600);
    // The rig's surface counts in pixels of 15 twips, while the table gives widths in twips.
    rig.surface->char_width_pixels = row.char_twips / 15;
    rig.state.BorderLeft = 150;
    rig.state.BorderRight = 90;
    rig.state.BorderBottom = 30;
    rig.state.InkTop = 3;
    rig.state.InkHeight = 9;
    rig.state.TextAlignment = row.alignment;
    rig.state.DisplayText = row.text;
    DrawScreenText(rig.state, rig.host);
    std::vector<double> x;
    for (const SurfaceCall& print : rig.Prints()) {
      x.push_back(print.x1);
      // Ink ends 3 + 9 = 12 rows below the top of the cell, so the text starts 180 twips above the
      // border: 600 - 180 - 30 = 390.
      EXPECT_EQ(print.y1, 600 - 12 * 15 - 30); // the ink's last row on the bottom border
    }
    EXPECT_EQ(x, row.x);
  }
}

TEST(FitUpcEanDigitFont, LargestTenthOfAPointThatFitsTheGroup) {
  struct Row {
    std::int32_t style, auto_size;
    float size;
  };
  // Each digit is 1.1 pixels per point wide: "000000" fits 78 pixels (39 modules of two
  // pixels) up to 11.81 points.
  const Row rows[] = {
      {qv_EAN_13, qv_TwoPixels, 11.8f}, {qv_ISSN, qv_NoAutoSize, 11.8f}, {qv_EAN_13, qv_OnePixel, 5.9f},
      {qv_UPC_A, qv_TwoPixels, 12.3f},  {qv_EAN_8, qv_TwoPixels, 11.3f}, {qv_UPC_E, qv_TwoPixels, 13.6f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.style);
    RenderRig rig;
    rig.surface->width_per_point = 1.1;
    rig.surface->GetFont()->SetSize(9.75f);
    rig.state.BarCodeStyle = row.style;
    rig.state.AutoSize = row.auto_size;
    FitUpcEanDigitFont(rig.state, rig.host, nullptr);
    EXPECT_NEAR(rig.state.PrinterDigitFontSize, row.size, 1e-4);
    // The fitted size goes to the state only; the surface's font must have its own size again
    // afterwards.
    EXPECT_FLOAT_EQ(rig.surface->GetFont()->Size(), 9.75f);
  }
}

TEST(FitUpcEanDigitFont, OnAPrinterByTheModuleWidth) {
  RenderRig rig;
  RecordingSurface printer(1, 1); // twips, one pixel per twip
  printer.width_per_point = 10;
  printer.GetFont()->SetSize(20);
  rig.state.BarCodeStyle = qv_EAN_13;
  rig.state.PrinterScaleMode = qv_Centimeters;
  // Six digits take 60 twips per point: 12.8 points need 768 twips and fit, 12.9 need 774 and just
  // do not.
  rig.state.PrinterLineWidth = 0.035f; // 39 modules: 773.9 twips, so 12.89 points
  FitUpcEanDigitFont(rig.state, rig.host, &printer);
  EXPECT_NEAR(rig.state.PrinterDigitFontSize, 12.8f, 1e-4);
  EXPECT_FLOAT_EQ(printer.GetFont()->Size(), 20);
  EXPECT_FLOAT_EQ(rig.surface->GetFont()->Size(), 9.75f);
}

// Digits that stay exactly as wide as the group over a range of sizes.
class SteppedWidths : public RecordingSurface {
public:
  using RecordingSurface::RecordingSurface;
  // The steps lie between tenths of a point, so a small rounding error in the size cannot land on
  // the wrong side.
  double TextWidth(std::u16string_view) override {
    const float size = GetFont()->Size();
    return size < 13.05f ? 1000 : size < 13.25f ? 1170 : 2000; // 1170 twips: 78 pixels
  }
};

TEST(FitUpcEanDigitFont, AnExactFitGoesOnSearching) {
  auto surface = std::make_unique<SteppedWidths>(15, 15);
  platform::MemoryHost host(std::move(surface), std::make_unique<testing::InkBox>(15, 15),
                            std::make_unique<platform::MemoryClipboard>());
  ControlState state;
  state.BarCodeStyle = qv_JAN13;
  state.AutoSize = qv_TwoPixels;
  state.PrinterScaleMode = qv_Millimeters;
  FitUpcEanDigitFont(state, host, nullptr);
  // 13.1 and 13.2 both fill the group exactly. A search that stopped at the first equal width
  // could return 13.1, but the largest size is wanted.
  EXPECT_NEAR(state.PrinterDigitFontSize, 13.2f, 1e-4);
}

TEST(FitUpcEanDigitFont, OtherStylesAreLeftAlone) {
  RenderRig rig;
  rig.state.BarCodeStyle = qv_Code128;
  // A value no fitting would leave by chance, so any write to the field shows.
  rig.state.PrinterDigitFontSize = 4.5f;
  FitUpcEanDigitFont(rig.state, rig.host, nullptr);
  EXPECT_FLOAT_EQ(rig.state.PrinterDigitFontSize, 4.5f);
}

TEST(FitUpcEanDigitFont, RealFontAtTwoPixelsPerModule) {
  platform::MemoryHost host(platform::CreateControlSurface(15, 15), platform::CreateMeasuringBox(15, 15),
                            std::make_unique<platform::MemoryClipboard>());
  ControlState state;
  state.BarCodeStyle = qv_EAN_13;
  state.AutoSize = qv_TwoPixels;
  state.PrinterScaleMode = qv_Centimeters;
  FitUpcEanDigitFont(state, host, nullptr);
  platform::Surface& surface = host.ControlSurface();
  EXPECT_FLOAT_EQ(surface.GetFont()->Size(), 9.75f);
  // Puts TextWidth in pixels, so that it can be compared with 39 modules of two pixels.
  surface.SetScaleMode(platform::kUnitPixels);
  surface.GetFont()->SetSize(state.PrinterDigitFontSize);
  EXPECT_LE(surface.TextWidth(u"000000"), 78);
  // One tenth more must be too wide; together with the check above this proves the size is the
  // largest that fits.
  surface.GetFont()->SetSize(state.PrinterDigitFontSize + 0.1f);
  EXPECT_GT(surface.TextWidth(u"000000"), 78);
}

} // namespace
} // namespace quorvel
