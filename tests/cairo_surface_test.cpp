#include "headless/cairo_surface.h"
#include "headless/png.h"
#include "platform/error.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

using platform::CairoSurface;
using platform::Image;

constexpr std::uint32_t kWhite = 0xFFFFFF;

std::unique_ptr<CairoSurface> Blank(double width_twips, double height_twips, double tpp = 15) {
  auto surface = platform::CreateControlSurface(tpp, tpp);
  surface->SetExtent(width_twips, height_twips);
  surface->Clear();
  return surface;
}

// Pixels that are not white, as (x, y).
std::set<std::pair<int, int>> Ink(const Image& image) {
  std::set<std::pair<int, int>> ink;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.At(x, y) != kWhite) ink.insert({x, y});
  return ink;
}

struct Span {
  int first, last;
};

Span Columns(const std::set<std::pair<int, int>>& ink) {
  Span span{1 << 30, -1};
  for (const auto& [x, y] : ink)
    span.first = std::min(span.first, x), span.last = std::max(span.last, x);
  return span;
}

TEST(CairoSurface, BoxesIncludeBothCornersOnWholePixels) {
  struct Row {
    const char* name;
    std::int32_t scale_mode;
    double x1, x2;
    int first, last;
  };
  const Row rows[] = {
      {"three pixels in twips", platform::kUnitTwips, 30, 60, 2, 4},
      {"one pixel", platform::kUnitTwips, 45, 45, 3, 3},
      {"corners given the other way round", platform::kUnitTwips, 60, 30, 2, 4},
      {"the whole length", platform::kUnitTwips, 0, 1424, 0, 94},
      {"pixels", platform::kUnitPixels, 2, 4, 2, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto surface = Blank(1425, 300);
    surface->SetScaleMode(row.scale_mode);
    surface->FillBox(row.x1, 0, row.x2, 0, 0);
    const auto ink = Ink(surface->GetImage());
    const Span columns = Columns(ink);
    EXPECT_EQ(columns.first, row.first);
    EXPECT_EQ(columns.last, row.last);
    EXPECT_EQ(ink.size(), static_cast<std::size_t>(row.last - row.first + 1));
  }
}

TEST(CairoSurface, AbuttingBoxesNeitherOverlapNorLeaveGaps) {
  auto surface = Blank(1500, 150);
  // Runs of 1, 2 and 3 pixels drawn one after the other, as the bars are.
  surface->FillBox(0, 0, 0, 0, 255);
  surface->FillBox(15, 0, 30, 0, 0);
  surface->FillBox(45, 0, 75, 0, 255);
  const Image image = surface->GetImage();
  const std::uint32_t expected[] = {0xFF0000, 0, 0, 0xFF0000, 0xFF0000, 0xFF0000, kWhite};
  for (int x = 0; x < 7; ++x)
    EXPECT_EQ(image.At(x, 0), expected[x]) << "pixel " << x;

  // At 7.5 twips per pixel a 112-twip border puts every corner between pixel edges, and the
  // ends of two-pixel runs, rounded to whole twips, fall on an edge or just short of one.
  auto fine = Blank(750, 75, 7.5);
  fine->FillBox(112, 0, 120, 0, 255); // 112 + 7.5, rounded up
  fine->FillBox(127, 0, 134, 0, 0);   // 127 + 7.5, rounded down
  const Image runs = fine->GetImage();
  const std::uint32_t expected_runs[] = {kWhite, 0xFF0000, 0xFF0000, 0, 0, kWhite};
  for (int x = 13; x < 19; ++x)
    EXPECT_EQ(runs.At(x, 0), expected_runs[x - 13]) << "pixel " << x;
}

TEST(CairoSurface, ColoursKeepRedInTheLowByteOfHostValues) {
  auto surface = Blank(300, 300);
  surface->SetBackColor(0x00FF00); // green in either order
  surface->Clear();
  surface->FillBox(0, 0, 0, 0, 255);        // red
  surface->FillBox(15, 0, 15, 0, 0xFF0000); // blue
  surface->FillBox(30, 0, 30, 0, 0x336699); // R 0x99, G 0x66, B 0x33
  const Image image = surface->GetImage();
  EXPECT_EQ(image.At(0, 0), 0xFF0000u);
  EXPECT_EQ(image.At(1, 0), 0x0000FFu);
  EXPECT_EQ(image.At(2, 0), 0x996633u);
  EXPECT_EQ(image.At(3, 0), 0x00FF00u);
  EXPECT_EQ(surface->Point(0, 0), 255);
  EXPECT_EQ(surface->Point(30, 0), 0x336699);
  EXPECT_EQ(surface->Point(-1, 0), -1);
  EXPECT_EQ(surface->Point(300, 0), -1);
}

TEST(CairoSurface, UserScaleStretchesOneAxisAndSurvivesResizing) {
  auto surface = Blank(3000, 600); // 200 x 40 pixels
  surface->SetScaleWidth(1000);
  EXPECT_EQ(surface->ScaleMode(), platform::kUnitUser);
  EXPECT_DOUBLE_EQ(surface->ScaleWidth(), 1000);
  EXPECT_DOUBLE_EQ(surface->ScaleHeight(), 600); // still twips
  surface->FillBox(500, 300, 500, 300, 0);
  EXPECT_EQ(*Ink(surface->GetImage()).begin(), std::make_pair(100, 20));

  // A wider control keeps the unit, so the same number of units spans more of it.
  surface->SetExtent(6000, 600);
  EXPECT_DOUBLE_EQ(surface->ScaleWidth(), 2000);
  EXPECT_DOUBLE_EQ(surface->ScaleX(1, platform::kUnitUser, platform::kUnitTwips), 3);
  surface->SetScaleMode(platform::kUnitTwips);
  EXPECT_DOUBLE_EQ(surface->ScaleWidth(), 6000);
  EXPECT_DOUBLE_EQ(surface->ScaleX(2, platform::kUnitPixels, platform::kUnitCentimeters), 30 / (1440 / 2.54));
  EXPECT_THROW(surface->ScaleX(1, 4, platform::kUnitTwips), Error);
}

TEST(CairoSurface, ResizingKeepsWhatStillFits) {
  auto surface = Blank(150, 150); // 10 x 10 pixels
  surface->FillBox(0, 0, 15, 15, 0);
  surface->FillBox(135, 135, 135, 135, 0);
  surface->SetExtent(300, 75); // 20 x 5
  EXPECT_EQ(surface->PixelWidth(), 20);
  EXPECT_EQ(surface->PixelHeight(), 5);
  const auto ink = Ink(surface->GetImage());
  EXPECT_EQ(ink, (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
}

TEST(CairoSurface, CrossLinesAreOnePixelWide) {
  auto surface = Blank(1500, 600); // 100 x 40
  surface->Line(0, 585, 1485, 0, 0);
  const Image image = surface->GetImage();
  EXPECT_EQ(image.At(0, 39), 0u);
  EXPECT_EQ(image.At(99, 0), 0u);
  for (int y = 0; y < image.height; ++y) {
    int in_row = 0;
    for (int x = 0; x < image.width; ++x)
      in_row += image.At(x, y) == 0;
    EXPECT_GE(in_row, 2);
    EXPECT_LE(in_row, 3);
  }
}

TEST(CairoSurface, ScreenFontMetricsInWholePixels) {
  auto surface = Blank(3000, 600);
  // The default font at 15 twips per pixel is 13 pixels high: a "0" of 7 pixels in a 15-pixel cell.
  EXPECT_DOUBLE_EQ(surface->TextWidth(u"0"), 105);
  EXPECT_DOUBLE_EQ(surface->TextHeight(u"0"), 225);
  EXPECT_DOUBLE_EQ(surface->TextWidth(u"0000000"), 7 * 105);
  EXPECT_DOUBLE_EQ(surface->TextWidth(u""), 0);
  surface->SetScaleMode(platform::kUnitPixels);
  EXPECT_DOUBLE_EQ(surface->TextWidth(u"0"), 7);

  // Twice the twips per pixel at twice the size is the same pixel size.
  auto coarse = Blank(3000, 600, 30);
  coarse->GetFont()->SetSize(19.5f);
  coarse->SetScaleMode(platform::kUnitPixels);
  EXPECT_DOUBLE_EQ(coarse->TextWidth(u"Quorvel 0123"), surface->TextWidth(u"Quorvel 0123"));
  EXPECT_DOUBLE_EQ(coarse->TextHeight(u"0"), 15);
}

TEST(CairoSurface, TextIsDrawnInTheForeColourAlone) {
  auto surface = Blank(3000, 600);
  surface->SetForeColor(255);
  surface->SetCurrentX(150);
  surface->SetCurrentY(75);
  surface->Print(u"Quorvel 5901234");
  const Image image = surface->GetImage();
  std::set<std::uint32_t> colours(image.pixels.begin(), image.pixels.end());
  EXPECT_EQ(colours, (std::set<std::uint32_t>{kWhite, 0xFF0000}));
  // The cell's top-left is at the current position.
  const auto ink = Ink(image);
  EXPECT_GE(Columns(ink).first, 10);
  EXPECT_LE(Columns(ink).first, 11);
  for (const auto& [x, y] : ink)
    EXPECT_GE(y, 5);
}

// Each turned print must land where the unrotated text, turned about the pixel at the current
// position, would be.
TEST(CairoSurface, TurnedTextIsTheUnrotatedTextTurnedAboutItsPixel) {
  constexpr int kX = 60, kY = 60;
  const auto print = [&](std::int32_t escapement) {
    auto surface = Blank(1800, 1800);
    surface->SetScaleMode(platform::kUnitPixels);
    platform::FontHandle font = 0, previous = 0;
    if (escapement != 0) {
      font = surface->CreateFontIndirect({.height = -13,
                                          .escapement = escapement,
                                          .orientation = escapement,
                                          .weight = 400,
                                          .italic = false,
                                          .face_name = u"Arial"});
      previous = surface->SelectObject(font);
    }
    surface->SetCurrentX(kX);
    surface->SetCurrentY(kY);
    surface->Print(u"Ag05");
    if (font != 0) {
      surface->SelectObject(previous);
      surface->DeleteObject(font);
    }
    EXPECT_EQ(surface->LiveFontCount(), 0u);
    return Ink(surface->GetImage());
  };
  const auto upright = print(0);
  ASSERT_FALSE(upright.empty());
  struct Turn {
    std::int32_t escapement;
    std::pair<int, int> (*map)(int a, int b);
  };
  const Turn turns[] = {
      {900, [](int a, int b) { return std::make_pair(kX + b, kY - a); }},
      {1800, [](int a, int b) { return std::make_pair(kX - a, kY - b); }},
      {2700, [](int a, int b) { return std::make_pair(kX - b, kY + a); }},
  };
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.escapement);
    std::set<std::pair<int, int>> expected;
    for (const auto& [x, y] : upright)
      expected.insert(turn.map(x - kX, y - kY));
    EXPECT_EQ(print(turn.escapement), expected);
  }
}

// Text that runs off the picture, at any quarter turn, is the part on it of the same text drawn
// whole on a larger picture.
TEST(CairoSurface, TextCutByThePictureEdgeIsPartOfTheWholeText) {
  constexpr int kMargin = 40;
  const auto print = [](int width, int height, int x, int y, std::int32_t escapement) {
    auto surface = Blank(15.0 * width, 15.0 * height);
    surface->SetScaleMode(platform::kUnitPixels);
    const platform::FontHandle font = surface->CreateFontIndirect({.height = -13,
                                                                   .escapement = escapement,
                                                                   .orientation = escapement,
                                                                   .weight = 400,
                                                                   .face_name = u"Arial"});
    const platform::FontHandle previous = surface->SelectObject(font);
    surface->SetCurrentX(x), surface->SetCurrentY(y);
    surface->Print(u"Ag05W");
    surface->SelectObject(previous);
    surface->DeleteObject(font);
    return surface->GetImage();
  };
  for (const std::int32_t escapement : {0, 900, 1800, 2700}) {
    SCOPED_TRACE(escapement);
    // The text's own pixel a few pixels off the cut picture's corner, so that it crosses two edges.
    const Image cut = print(20, 20, escapement == 0 || escapement == 900 ? -4 : 24,
                            escapement == 0 || escapement == 2700 ? -4 : 24, escapement);
    const Image reference =
        print(20 + 2 * kMargin, 20 + 2 * kMargin, kMargin + (escapement == 0 || escapement == 900 ? -4 : 24),
              kMargin + (escapement == 0 || escapement == 2700 ? -4 : 24), escapement);
    std::size_t inked = 0;
    for (int y = 0; y < cut.height; ++y)
      for (int x = 0; x < cut.width; ++x) {
        EXPECT_EQ(cut.At(x, y), reference.At(x + kMargin, y + kMargin)) << x << ", " << y;
        inked += cut.At(x, y) != kWhite;
      }
    EXPECT_GT(inked, 10u);
  }
}

TEST(CairoSurface, TurnedFontsLiveUntilDeleted) {
  auto surface = Blank(1500, 1500);
  const platform::FontHandle first =
      surface->CreateFontIndirect({.height = -13, .escapement = 900, .face_name = u"Arial"});
  const platform::FontHandle second =
      surface->CreateFontIndirect({.height = 0, .escapement = 1800, .face_name = u"Arial"});
  EXPECT_NE(first, second);
  EXPECT_EQ(surface->LiveFontCount(), 2u);
  EXPECT_EQ(surface->SelectObject(first), 0u);
  EXPECT_EQ(surface->SelectObject(second), first);
  surface->DeleteObject(second); // the selected one: back to the surface font
  EXPECT_EQ(surface->SelectObject(0), 0u);
  surface->DeleteObject(first);
  EXPECT_EQ(surface->LiveFontCount(), 0u);
  EXPECT_THROW(surface->SelectObject(first), Error);
}

TEST(CairoSurface, MeasuringBoxIsAFixedWhiteBox) {
  auto box = platform::CreateMeasuringBox(15, 15);
  EXPECT_EQ(box->PixelWidth(), 333);
  EXPECT_EQ(box->PixelHeight(), 333);
  EXPECT_EQ(box->GetFont()->Name(), u"MS Sans Serif");
  EXPECT_FLOAT_EQ(box->GetFont()->Size(), 8.25f);
  EXPECT_EQ(box->Point(0, 0), 16777215);
}

// A folder of the process's own: the tests of one fixture run at once in processes of their own,
// where a sanitizer's heap gives the fixture the same address.
class PngFiles : public ::testing::Test {
protected:
  testing::TempFolder temp_;
  const std::filesystem::path& folder_ = temp_.path;
};

TEST_F(PngFiles, RoundTripReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
  Image image{.width = 3, .height = 2, .pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0, 0xFFFFFF, 0x123456}};
  const auto path = folder_ / "picture.png";
  { std::ofstream(path) << "an older file"; }
  platform::WritePng(image, path);
  const Image back = platform::ReadPng(path);
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, image.pixels);
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()), 1);
}

TEST_F(PngFiles, ErrorsNameTheFile) {
  const Image image{.width = 1, .height = 1, .pixels = {0}};
  const auto missing = folder_ / "no-such-folder" / "picture.png";
  try {
    platform::WritePng(image, missing);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find(missing.string()), std::string::npos) << error.what();
  }
  const auto not_png = folder_ / "text.png";
  { std::ofstream(not_png) << "not a picture"; }
  EXPECT_THROW(platform::ReadPng(not_png), Error);
}

} // namespace
} // namespace quorvel

namespace quorvel {
namespace {

TEST(CairoSurface, SurfacesWithOneMeasureKeyMeasureAlike) {
  struct Setup {
    double tppx, tppy;
    std::int32_t unit;
  };
  const Setup setups[] = {{15, 15, platform::kUnitTwips},  {15, 15, platform::kUnitTwips},
                          {15, 15, platform::kUnitPixels}, {15, 7.5, platform::kUnitTwips},
                          {7.5, 15, platform::kUnitTwips}, {7.5, 7.5, platform::kUnitPixels},
                          {30, 30, platform::kUnitPixels}, {15, 15, platform::kUnitMillimeters}};
  std::vector<std::pair<std::string, std::vector<double>>> measured;
  for (const Setup& setup : setups) {
    auto surface = platform::CreateControlSurface(setup.tppx, setup.tppy);
    surface->SetScaleMode(setup.unit);
    std::vector<double> widths;
    for (const float size : {4.1f, 9.75f, 14.3f, 30.0f}) {
      surface->GetFont()->SetSize(size);
      widths.push_back(surface->TextWidth(u"000000"));
    }
    measured.emplace_back(surface->TextMeasureKey(), widths);
  }
  EXPECT_EQ(measured[0].first, measured[1].first);
  for (const auto& [key_a, widths_a] : measured)
    for (const auto& [key_b, widths_b] : measured)
      if (key_a == key_b)
        EXPECT_EQ(widths_a, widths_b) << key_a;
      else
        EXPECT_NE(widths_a, widths_b) << key_a << " and " << key_b;
}

TEST(CairoSurface, ClearingLeavesNoTraceOfWhatWasDrawn) {
  // Clearing fills only where was drawn; every path that changes where that is must still end
  // in a picture of the back colour alone.
  const auto only = [](const Image& image, std::uint32_t rgb) {
    return std::all_of(image.pixels.begin(), image.pixels.end(), [&](std::uint32_t p) { return p == rgb; });
  };
  auto surface = Blank(1500, 900);
  surface->FillBox(150, 150, 600, 450, 0);
  surface->Print(u"Ag");
  surface->Line(0, 0, 1400, 800, 0xFF);
  surface->Clear();
  EXPECT_TRUE(only(surface->GetImage(), kWhite));

  surface->FillBox(0, 0, 300, 300, 0);
  surface->SetBackColor(0xFF0000); // blue in host order
  surface->Clear();
  EXPECT_TRUE(only(surface->GetImage(), 0x0000FF));

  surface->FillBox(1200, 600, 1490, 890, 0);
  surface->SetExtent(900, 600); // the box is cut off, then the surface grows back
  surface->SetExtent(3000, 1500);
  surface->SetBackColor(0xFFFFFF);
  surface->Clear();
  EXPECT_TRUE(only(surface->GetImage(), kWhite));

  surface->SetBackColor(0x0000FF);
  surface->SetExtent(4000, 1500); // new pixels in red beside old white ones
  surface->SetBackColor(0xFFFFFF);
  surface->Clear();
  EXPECT_TRUE(only(surface->GetImage(), kWhite));
}

// Boxes and text wait to be drawn until the pixels are read; a surface read after every step
// holds the same picture as one read only at the end, whatever crosses what.
TEST(CairoSurface, DrawingThatWaitsEndsAsDrawingAtOnce) {
  const auto draw = [](CairoSurface& surface, bool read_each_step) {
    const auto step = [&] {
      if (read_each_step) surface.Point(0, 0);
    };
    surface.FillBox(0, 0, 1400, 300, 0xC0C0C0); // whole rows under the text
    step();
    surface.SetCurrentX(30), surface.SetCurrentY(30);
    surface.Print(u"Ag 42");
    step();
    surface.FillBox(300, 0, 330, 800, 0xFF); // a bar across the text
    step();
    surface.SetForeColor(0x00FF00);
    surface.SetCurrentX(200), surface.SetCurrentY(150);
    surface.Print(u"WW");
    surface.Print(u"q"); // two texts without a box between
    step();
    const platform::FontHandle turned = surface.CreateFontIndirect({-14, 900, 900, 400, false, u"Arial"});
    const platform::FontHandle previous = surface.SelectObject(turned);
    surface.SetCurrentX(900), surface.SetCurrentY(800);
    surface.Print(u"turned");
    surface.SelectObject(previous);
    surface.DeleteObject(turned);
    step();
    surface.FillBox(0, 600, 1400, 620, 0x123456);
    surface.Line(0, 0, 1400, 800, 0xFF0000);
    step();
    surface.SetExtent(1200, 700); // cut off, then text again
    surface.SetCurrentX(0), surface.SetCurrentY(500);
    surface.Print(u"end");
    return surface.GetImage();
  };
  auto waiting = Blank(1500, 900);
  auto at_once = Blank(1500, 900);
  const Image waited = draw(*waiting, false);
  const Image each = draw(*at_once, true);
  ASSERT_EQ(waited.width, each.width);
  ASSERT_EQ(waited.height, each.height);
  EXPECT_EQ(waited.pixels, each.pixels);
  EXPECT_GT(Ink(waited).size(), 1000u);
}

// The pixels lent for a file are the picture GetImage copies: rows of one colour, rows drawn on,
// boxes not yet filled and text; and a picture too large is refused alike.
TEST(CairoSurface, LentPixelsAreThePictureGetImageCopies) {
  auto surface = Blank(1500, 900); // 100 x 60
  surface->SetScaleMode(platform::kUnitPixels);
  surface->FillBox(0, 10, 99, 19, 0xFF); // whole rows: kept as their colour
  surface->FillBox(20, 30, 40, 55, 0);   // part rows
  surface->SetCurrentX(50);
  surface->SetCurrentY(30);
  surface->Print(u"Ag");
  surface->FillBox(60, 25, 62, 59, 0xFF00); // waits for a flush
  Image lent{};
  surface->LendPixels([&](const std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride) {
    lent.width = width, lent.height = height;
    for (int y = 0; y < height; ++y)
      lent.pixels.insert(lent.pixels.end(), pixels + y * stride, pixels + y * stride + width);
  });
  const Image copied = surface->GetImage();
  ASSERT_EQ(copied.pixels.size(), 6000u);
  EXPECT_EQ(lent.width, copied.width);
  EXPECT_EQ(lent.height, copied.height);
  EXPECT_TRUE(lent.pixels == copied.pixels);
  EXPECT_TRUE(surface->GetImage().pixels == copied.pixels);

  auto huge = Blank(15.0 * (1 << 13), 15.0 * (1 << 12)); // 2^25 pixels
  EXPECT_THROW(huge->GetImage(), Error);
  EXPECT_THROW(huge->LendPixels([](const std::uint32_t*, int, int, std::ptrdiff_t) {}), Error);
}

// A surface that passed through other extents, drawn on or not, draws what a new one of its
// extent draws: the memory it kept or let go of holds no trace of them.
TEST(CairoSurface, ASurfaceDrawsAlikeWhateverExtentsItPassed) {
  const auto draw = [](CairoSurface& surface) {
    surface.Clear();
    surface.FillBox(15, 15, 450, 150, 0xFF);
    surface.SetCurrentX(30), surface.SetCurrentY(160);
    surface.Print(u"Ag 42");
    Image lent{};
    surface.LendPixels([&](const std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride) {
      lent.width = width, lent.height = height;
      for (int y = 0; y < height; ++y)
        lent.pixels.insert(lent.pixels.end(), pixels + y * stride, pixels + y * stride + width);
    });
    return lent;
  };
  struct Step {
    double width, height;
    bool drawn, cleared;
  };
  const std::vector<std::vector<Step>> passes = {
      {{3000, 3000, true, false}, {1500, 900, false, false}}, // shrunk after a drawing
      {{3000, 3000, true, true}, {1500, 900, false, false}},  // the memory held serves
      {{3000, 3000, false, false}, {600, 300, false, false}, {1500, 900, false, false}}, // never drawn
      {{600, 300, true, false}, {1500, 900, false, false}},                              // grown
      {{600, 300, true, true}, {1500, 900, false, false}},
      {{1500, 900, true, false}, {0, 0, false, false}, {1500, 900, false, false}},
      {{900, 1500, true, false}, {1500, 900, false, false}}, // rows kept, of another width
  };
  const Image expected = draw(*Blank(1500, 900));
  ASSERT_GT(Ink(expected).size(), 100u);
  for (std::size_t i = 0; i < passes.size(); ++i) {
    SCOPED_TRACE(i);
    auto surface = Blank(15, 15);
    for (const Step& step : passes[i]) {
      surface->SetExtent(step.width, step.height);
      if (step.drawn) draw(*surface);
      if (step.cleared) surface->Clear();
    }
    const Image image = draw(*surface);
    EXPECT_EQ(image.width, expected.width);
    EXPECT_TRUE(image.pixels == expected.pixels);
  }
}

// A row of bars is held once however many rows show it. Drawing on a row that repeats another,
// or on a row that others repeat, changes that row alone, whatever draws on it: pixels, text set
// by the surface or turned by cairo, boxes across the row or the whole width, a resize, a clear.
// The referee draws the same with each row made its own after every step, so that none repeats
// another.
TEST(CairoSurface, RowsThatRepeatAnotherChangeAlone) {
  const auto turned = [](CairoSurface& surface, std::int32_t escapement, double x, double y) {
    const platform::FontHandle font = surface.CreateFontIndirect({.height = -11,
                                                                  .escapement = escapement,
                                                                  .orientation = escapement,
                                                                  .weight = 400,
                                                                  .face_name = u"Arial"});
    const platform::FontHandle previous = surface.SelectObject(font);
    surface.SetCurrentX(x), surface.SetCurrentY(y);
    surface.Print(u"Ag05");
    surface.SelectObject(previous);
    surface.DeleteObject(font);
  };
  struct Step {
    const char* what;
    std::function<void(CairoSurface&)> draw;
  };
  // Rows 6 to 40 repeat row 5 and 42 to 50 row 41 at first; each step draws on rows that still
  // repeat another or are repeated, until cairo's text makes every row its own.
  const std::vector<Step> steps = {
      {"bars, one longer",
       [](CairoSurface& s) {
         s.FillBox(10, 5, 12, 40, 0), s.FillBox(20, 5, 25, 40, 0), s.FillBox(40, 5, 41, 50, 0xFF);
       }},
      {"a pixel on a repeating row", [](CairoSurface& s) { s.Line(30, 20, 30, 20, 0xFF00); }},
      {"a pixel on the row the bars repeat", [](CairoSurface& s) { s.Line(50, 5, 50, 5, 0xFF00); }},
      {"text over repeating rows",
       [](CairoSurface& s) { s.SetCurrentX(44), s.SetCurrentY(22), s.Print(u"Ag"); }},
      {"text turned a quarter", [&](CairoSurface& s) { turned(s, 900, 30, 38); }},
      {"the whole width, then part, on a row repeated",
       [](CairoSurface& s) { s.FillBox(0, 41, 99, 41, 0xFF0000), s.FillBox(70, 41, 72, 41, 0xFF00); }},
      {"boxes across repeating rows and their sources, then a source",
       [](CairoSurface& s) {
         s.FillBox(80, 0, 82, 59, 0xFF), s.FillBox(0, 8, 99, 9, 0xFFFF);
         s.Line(90, 0, 90, 0, 0), s.Line(91, 42, 91, 42, 0);
       }},
      {"wider, then rows repeated",
       [](CairoSurface& s) { s.SetExtent(1800, 900), s.Line(105, 1, 105, 43, 0); }},
      {"text turned by cairo", [&](CairoSurface& s) { turned(s, 450, 60, 45); }},
      {"cleared, bars again and their first rows",
       [](CairoSurface& s) {
         s.Clear();
         s.FillBox(3, 10, 9, 50, 0), s.FillBox(0, 50, 3, 55, 0xFF);
         s.Line(0, 10, 0, 10, 0xFF00), s.Line(4, 50, 4, 52, 0xFF00);
       }},
  };
  const auto own_every_row = [](CairoSurface& s) {
    s.SetScaleMode(platform::kUnitPixels);
    for (int y = 0; y < s.PixelHeight(); ++y)
      s.Line(0, y, 0, y, s.Point(0, y));
  };
  auto surface = Blank(1500, 900); // 100 x 60
  auto referee = Blank(1500, 900);
  surface->SetScaleMode(platform::kUnitPixels);
  own_every_row(*referee);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.draw(*surface);
    step.draw(*referee);
    own_every_row(*referee);
    EXPECT_TRUE(surface->GetImage().pixels == referee->GetImage().pixels);
  }
  const Image expected = referee->GetImage();
  ASSERT_GT(Ink(expected).size(), 200u);
  std::vector<std::uint8_t> png;
  std::set<const std::uint32_t*> held;
  Image lent_rows{};
  surface->LendRows([&](const std::uint32_t* const* rows, int width, int height) {
    held.insert(rows, rows + height);
    lent_rows.width = width, lent_rows.height = height;
    for (int y = 0; y < height; ++y)
      lent_rows.pixels.insert(lent_rows.pixels.end(), rows[y], rows[y] + width);
    png = platform::EncodePng(rows, width, height, 96);
  });
  EXPECT_LT(held.size(), 20u); // the bars' rows are one
  EXPECT_EQ(lent_rows.width, expected.width);
  EXPECT_TRUE(lent_rows.pixels == expected.pixels);
  EXPECT_TRUE(png == platform::EncodePng(expected, 96));
  Image lent{};
  surface->LendPixels([&](const std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride) {
    lent.width = width, lent.height = height;
    for (int y = 0; y < height; ++y)
      lent.pixels.insert(lent.pixels.end(), pixels + y * stride, pixels + y * stride + width);
  });
  EXPECT_TRUE(lent.pixels == expected.pixels);
}

// What the box says its glyphs ink without drawing them is what printing them and reading the
// pixels back finds, wherever it answers; and it answers for black text on white.
TEST(CairoSurface, InkKnownWithoutDrawingIsTheInkPrinted) {
  const auto printed = [](CairoSurface& box, std::u16string_view characters, int last_x, int last_y) {
    box.Clear();
    for (std::size_t i = 0; i < characters.size(); ++i) {
      box.SetCurrentX(0);
      box.SetCurrentY(0);
      box.Print(characters.substr(i, 1));
    }
    std::vector<bool> inked(static_cast<std::size_t>(last_y) + 1);
    for (int y = 0; y <= last_y; ++y)
      for (int x = 0; x <= last_x && !inked[static_cast<std::size_t>(y)]; ++x)
        inked[static_cast<std::size_t>(y)] = box.Point(x, y) == 0;
    return inked;
  };
  struct Case {
    const char16_t* font;
    float points;
    bool bold, italic;
    double tpp, width_twips;
    std::int32_t fore, back;
    bool answers;
  };
  const Case cases[] = {
      {u"MS Sans Serif", 8.25f, false, false, 15, 5000, 0, 0xFFFFFF, true},
      {u"Arial", 9.75f, false, false, 15, 5000, 0, 0xFFFFFF, true},
      {u"Arial", 30, true, true, 4.8, 5000, 0, 0xFFFFFF, true},
      {u"Courier New", 12, false, false, 1440.0 / 203, 5000, 0, 0xFFFFFF, true},
      {u"Arial", 48, false, false, 15, 150, 0, 0xFFFFFF, true}, // a box narrower than the glyphs
      {u"Arial", 9.75f, false, false, 15, 5000, 0x808080, 0xFFFFFF, false},
      {u"Arial", 9.75f, false, false, 15, 5000, 0, 0, false},
  };
  const std::u16string texts[] = {u"0123456789", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", u"gjpqy_|", u"Wé€", u" ",
                                  u"(01)-/"};
  for (const Case& c : cases) {
    auto box = platform::CreateMeasuringBox(c.tpp, c.tpp);
    box->SetExtent(c.width_twips, 5000);
    box->GetFont()->SetName(c.font);
    box->GetFont()->SetSize(c.points);
    box->GetFont()->SetBold(c.bold);
    box->GetFont()->SetItalic(c.italic);
    box->SetForeColor(c.fore);
    box->SetBackColor(c.back);
    box->SetScaleMode(platform::kUnitPixels);
    // The points asked about end inside the glyphs as well as past them.
    const int height = static_cast<int>(std::lround(box->TextHeight(u"0")));
    const int width = static_cast<int>(std::lround(box->TextWidth(u"0")));
    for (const int last_y : {height / 2, height + 2})
      for (const int last_x : {0, 1, width / 2, width})
        for (const std::u16string& text : texts) {
          const std::optional<std::vector<bool>> known = box->InkAtOrigin(text, last_x, last_y);
          EXPECT_EQ(known.has_value(), c.answers) << c.points;
          if (known) {
            EXPECT_EQ(*known, printed(*box, text, last_x, last_y))
                << c.points << " points, " << last_x << " x " << last_y << ", " << text.size()
                << " characters";
          }
        }
  }
}

TEST(CairoSurface, PicturesPastCairosSideLimitDrawWhole) {
  constexpr int kWide = 40000;
  auto surface = Blank(kWide * 15.0, 600);
  surface->SetScaleMode(platform::kUnitPixels);
  surface->FillBox(kWide - 3, 2, kWide - 1, 5, 0);
  EXPECT_EQ(surface->Point(kWide - 1, 5), 0);
  EXPECT_EQ(surface->Point(kWide - 4, 5), 0xFFFFFF);
  // Text at an angle that cairo draws, near the start and past the first window, inks alike.
  const platform::FontHandle font = surface->CreateFontIndirect(
      {.height = -13, .escapement = 300, .orientation = 300, .weight = 400, .face_name = u"Arial"});
  surface->SelectObject(font);
  const auto ink_at = [&](int x) {
    surface->Clear();
    surface->SetCurrentX(x);
    surface->SetCurrentY(20);
    surface->Print(u"Ag05");
    std::set<std::pair<int, int>> ink;
    for (const auto& [px, py] : Ink(surface->GetImage()))
      ink.insert({px - x, py});
    return ink;
  };
  const auto near = ink_at(100);
  EXPECT_FALSE(near.empty());
  EXPECT_EQ(ink_at(32767 - 20), near); // across the windows' seam
  EXPECT_EQ(ink_at(kWide - 200), near);
}

TEST(CairoSurface, APictureTooLargeToHoldFailsOnlyWhenRead) {
  auto surface = platform::CreateControlSurface(15, 15);
  EXPECT_NO_THROW(surface->SetExtent(15.0 * 2000000, 3600)); // 480 million pixels
  EXPECT_NO_THROW(surface->FillBox(0, 0, 3000, 3000, 0));
  EXPECT_NO_THROW(surface->Clear());
  EXPECT_EQ(surface->PixelWidth(), 2000000);
  EXPECT_THROW(surface->GetImage(), Error);
  surface->SetExtent(1500, 1500);
  EXPECT_EQ(surface->GetImage().width, 100);
}

} // namespace
} // namespace quorvel
