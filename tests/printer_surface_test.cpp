// The printer object on cairo: its units, boxes of whole dots, text on paper and files written
// whole or not at all.
#include "headless/png.h"
#include "headless/printer_surface.h"
#include "platform/error.h"
#include "support/temp_folder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using platform::PageSetup;
using platform::PrinterSurface;
using platform::PrintTarget;

// Image pixels hold red in the high byte, unlike the host's colours, where 255 is red. White reads
// the same in both.
constexpr std::uint32_t kWhite = 0xFFFFFF;

using testing::TempFolder;

// Reads in binary so that the signatures and chunk bytes arrive unchanged. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Edges are inclusive pixel positions. The start values are inside out, so the first pixel found
// sets all four, and a right edge still at -1 means that none was.
struct Bounds {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

// Any pixel that is not pure white counts as ink, whatever its colour.
Bounds InkOf(const platform::Image& image) {
  Bounds ink;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.At(x, y) != kWhite) {
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

// The rows use the bare unit codes: 1 twips, 3 pixels, 5 inches, 6 millimetres and 7 centimetres.
// Only conversions to or from pixels depend on the resolution: a pixel at 300 dpi is 1440 / 300 =
// 4.8 twips, and 600 pixels are 2 inches, or 50.8 mm.
TEST(PrinterSurface, ConvertsTheUnitCodesItKnowsAndRefusesTheOthers) {
  struct Row {
    double value;
    std::int32_t from, to;
    double expected; // at 300 dots per inch
  };
  const Row rows[] = {
      {1, 5, 3, 300},  {1440, 1, 5, 1}, {25.4, 6, 5, 1},   {0.035, 7, 6, 0.35},
      {2.54, 7, 5, 1}, {1, 3, 1, 4.8},  {600, 3, 6, 50.8}, {13, 6, 7, 1.3},
  };
  PrinterSurface printer(PrintTarget::kPng, "unused.png", {.dots_per_inch = 300});
  EXPECT_EQ(printer.ScaleMode(), platform::kUnitTwips);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.from) + " to " + std::to_string(row.to));
    EXPECT_NEAR(printer.ScaleX(row.value, row.from, row.to), row.expected, 1e-9);
    EXPECT_NEAR(printer.ScaleY(row.value, row.from, row.to), row.expected, 1e-9);
  }
  // 2 and 4 lie between accepted codes, so checking the range alone would not refuse them. Both
  // ends of a conversion are tried, and the setter too.
  for (const std::int32_t unknown : {-1, 2, 4, 8}) {
    SCOPED_TRACE(unknown);
    EXPECT_THROW(printer.ScaleX(1, unknown, 1), Error);
    EXPECT_THROW(printer.ScaleY(1, 1, unknown), Error);
    EXPECT_THROW(printer.SetScaleMode(unknown), Error);
  }
  // A refused code must leave the earlier mode in force.
  EXPECT_EQ(printer.ScaleMode(), platform::kUnitTwips);

  // A document's device pixel is 1/1200 inch unless the host says otherwise.
  PrinterSurface document(PrintTarget::kPdf, "unused.pdf");
  EXPECT_THROW(document.Point(0, 0), Error); // paper does not read back
  EXPECT_DOUBLE_EQ(document.ScaleX(1, platform::kUnitInches, platform::kUnitPixels), 1200);
  document.SetScaleMode(platform::kUnitMillimeters);
  // Without a page setup the sheet is 210 by 297 mm, reported in the current scale mode.
  EXPECT_NEAR(document.ScaleWidth(), 210, 1e-9);
  EXPECT_NEAR(document.ScaleHeight(), 297, 1e-9);
}

// Draws 301 alternating modules the way the control lays them out and then checks every dot of one
// row. The start lies off the dot grid in most rows, so the surface has to snap each box without
// making any bar a dot wider or narrower.
TEST(PrinterSurface, RasterModulesOfWholeDotsPrintWithoutGapsOrOverlaps) {
  struct Row {
    double dpi;
    int dots;       // per module
    double start_x; // twips, off the dot grid
  };
  const Row rows[] = {{203, 2, 100.3}, {203, 3, 7}, {300, 1, 33.3}, {300, 4, 0}, {600, 5, 1001.7}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.dpi) + " dpi, " + std::to_string(row.dots) + " dots");
    PrinterSurface printer(PrintTarget::kPng, "unused.png",
                           {.width_mm = 100, .height_mm = 10, .dots_per_inch = row.dpi});
    // Single precision, as the control lays its modules out.
    const auto m = static_cast<float>(printer.ScaleX(row.dots, platform::kUnitPixels, platform::kUnitTwips));
    // One device pixel in twips, taken off each box's right edge because that edge names the last
    // pixel covered.
    const auto p = static_cast<float>(printer.ScaleX(1, platform::kUnitPixels, platform::kUnitTwips));
    constexpr int kModules = 301;
    auto c = static_cast<float>(row.start_x);
    for (int i = 0; i < kModules; ++i) {
      // Even modules are the bars. The position is summed in single precision, not computed from
      // i, so its rounding error builds up over the symbol as it would in a real layout.
      if (i % 2 == 0) printer.FillBox(c, 0, c + m - p, 400, 0);
      c = c + m;
    }
    const platform::Image page = printer.GetImage();
    const int y = 10;
    int first = 0;
    // Stops at the page's edge if no dot is black, in which case the checks below fail instead of
    // reading outside the image.
    while (first < page.width && page.At(first, y) != 0)
      ++first;
    // The snapped start may differ from the exact one by up to a dot: 100.3 twips at 203 dpi is
    // 14.14 dots.
    EXPECT_NEAR(first, row.start_x * row.dpi / 1440, 1.0);
    const auto at_dot = [&](double dot) {
      return printer.ScaleX(dot, platform::kUnitPixels, platform::kUnitTwips);
    };
    // The extra half aims at the middle of a dot, away from the rounding at its edges. Point gives
    // the host's colour for a dot on the page and -1 for a place off it.
    EXPECT_EQ(printer.Point(at_dot(first + 0.5), 200), 0);
    EXPECT_EQ(printer.Point(at_dot(first + row.dots + 0.5), 200), 0xFFFFFF);
    EXPECT_EQ(printer.Point(at_dot(-1), 200), -1);
    for (int x = 0; x < page.width; ++x) {
      // With the first bar at dot 14 and two dots per module, dot 17 belongs to module 1 and is
      // white, while dot 18 begins module 2 and is black. Dots before the symbol get -1 and must
      // be white too. At 300 dpi with 4 dots the symbol needs 1204 dots and the page has 1181, so
      // only the part on the page is compared.
      const int module = x >= first ? (x - first) / row.dots : -1;
      const bool bar = module >= 0 && module < kModules && module % 2 == 0;
      ASSERT_EQ(page.At(x, y), bar ? 0u : kWhite) << "dot " << x;
    }
  }
}

// Prints the same digit upright and turned by 90 degrees on two pages and compares the ink. Glyph
// shapes depend on the installed font, so the limits come from measured cell sizes and not from
// fixed numbers.
TEST(PrinterSurface, TextSitsInItsCellInTheForeColourAndTurnsAtTheSizeOfThePrinterFont) {
  PrinterSurface printer(PrintTarget::kPng, "unused.png",
                         {.width_mm = 60, .height_mm = 60, .dots_per_inch = 300});
  printer.SetScaleMode(platform::kUnitPixels);
  const double width = printer.TextWidth(u"0"), height = printer.TextHeight(u"0");
  ASSERT_GT(width, 10); // 9.75 points at 300 dpi: a digit about 0.55 em wide, 40 dots of em
  ASSERT_GT(height, width);
  // This is the printer's own font, not a copy: resizing it changes what TextWidth measures, and
  // the size has to be put back before anything is printed.
  const platform::FontRef font = printer.GetFont();
  font->SetSize(19.5f);
  EXPECT_NEAR(printer.TextWidth(u"0"), 2 * width, 0.01 * width); // unhinted: widths follow the size
  font->SetSize(9.75f);

  printer.SetForeColor(255); // red, in the host's colour order
  printer.SetCurrentX(100);
  printer.SetCurrentY(200);
  printer.Print(u"0");
  // Printing moves the x position on by the width of the text, so a following print would continue
  // the line.
  EXPECT_NEAR(printer.CurrentX(), 100 + width, 1e-9);
  const platform::Image upright = printer.GetImage();
  const Bounds ink = InkOf(upright);
  ASSERT_FALSE(ink.Empty());
  // The current position is the top left corner of the character cell, and the ink has to stay
  // within the cell measured above.
  EXPECT_GE(ink.left, 100);
  EXPECT_LE(ink.right, 100 + width);
  EXPECT_GE(ink.top, 200);
  EXPECT_LE(ink.bottom, 200 + height);
  // Only two colours may occur: text is drawn without blended edges, so each dot is either printed
  // or not.
  for (const std::uint32_t pixel : upright.pixels)
    ASSERT_TRUE(pixel == kWhite || pixel == 0xFF0000u);

  // The height of 9.75 points as a 96-dpi character height: 13 logical pixels.
  PrinterSurface turned_page(PrintTarget::kPng, "unused.png",
                             {.width_mm = 60, .height_mm = 60, .dots_per_inch = 300});
  turned_page.SetScaleMode(platform::kUnitPixels);
  // A negative height gives the character height without the cell's extra leading. 9.75 points are
  // 9.75 * 96 / 72 = 13 logical pixels, which at 300 dpi become 13 / 96 * 300 = 40.6 dots, the
  // same as 9.75 points there. Escapement is in tenths of a degree.
  const platform::FontHandle turned = turned_page.CreateFontIndirect(
      {.height = -13, .escapement = 900, .orientation = 900, .weight = 400, .face_name = font->Name()});
  // SelectObject hands back the font selected before, and 0 stands for the printer's own.
  EXPECT_EQ(turned_page.SelectObject(turned), 0u);
  turned_page.SetCurrentX(100);
  turned_page.SetCurrentY(400);
  turned_page.Print(u"0");
  // The font is deselected before it is deleted, and the live count then shows that none is left
  // behind.
  EXPECT_EQ(turned_page.SelectObject(0), turned);
  turned_page.DeleteObject(turned);
  EXPECT_EQ(turned_page.LiveFontCount(), 0u);
  const Bounds turned_ink = InkOf(turned_page.GetImage());
  ASSERT_FALSE(turned_ink.Empty());
  // Counter-clockwise about the position: the cell reaches up and to the right of it.
  EXPECT_GE(turned_ink.left, 100);
  EXPECT_LE(turned_ink.right, 100 + height);
  EXPECT_LE(turned_ink.bottom, 400);
  EXPECT_GE(turned_ink.top, 400 - width);
  // After a quarter turn the ink's width matches the upright height and the other way round. Two
  // dots are allowed because the turned outline falls on the grid differently.
  EXPECT_NEAR(turned_ink.right - turned_ink.left, ink.bottom - ink.top, 2);
  EXPECT_NEAR(turned_ink.bottom - turned_ink.top, ink.right - ink.left, 2);
}

// Letter case in the extension does not matter. An unknown extension and a name without one are
// both errors, with no default kind to fall back on.
TEST(PrinterSurface, KnowsTheKindOfFileByItsName) {
  EXPECT_EQ(platform::PrintTargetForPath("a/label.pdf"), PrintTarget::kPdf);
  EXPECT_EQ(platform::PrintTargetForPath("LABEL.SVG"), PrintTarget::kSvg);
  EXPECT_EQ(platform::PrintTargetForPath("label.ps"), PrintTarget::kPostScript);
  EXPECT_EQ(platform::PrintTargetForPath("label.Png"), PrintTarget::kPng);
  EXPECT_THROW(platform::PrintTargetForPath("label.jpg"), Error);
  EXPECT_THROW(platform::PrintTargetForPath("label"), Error);
}

// Runs each kind of target through both endings: destroyed without Finish, and finished properly.
TEST(PrinterSurface, DocumentsAppearWholeOnFinishAndNotAtAllWhenDropped) {
  struct Row {
    PrintTarget target;
    const char* name;
    std::string_view start; // of the file
    bool pages;             // takes a second page
  };
  const Row rows[] = {
      {PrintTarget::kPdf, "page.pdf", "%PDF-", true},
      {PrintTarget::kPostScript, "page.ps", "%!PS", true},
      {PrintTarget::kSvg, "page.svg", "<?xml", false},
      {PrintTarget::kPng, "page.png", "\x89PNG", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder folder;
    const fs::path target = folder.path / row.name;
    {
      // Leaves its scope without Finish, after drawing, so the destructor must clean up whatever
      // was begun. The empty folder shows that not even a temporary file remains.
      PrinterSurface dropped(row.target, target);
      dropped.FillBox(0, 0, 1440, 1440, 0);
    }
    EXPECT_TRUE(folder.Entries().empty());

    PrinterSurface printer(row.target, target);
    printer.FillBox(0, 0, 1440, 1440, 0);
    if (row.pages) {
      printer.NewPage();
      printer.FillBox(0, 0, 1440, 1440, 0);
      // The first page exists from construction, so a single NewPage makes two.
      EXPECT_EQ(printer.PageCount(), 2);
    } else {
      // A refused second page must not spoil the printer, which still has to finish normally
      // below.
      EXPECT_THROW(printer.NewPage(), Error);
    }
    // Nothing may appear under the final name while the document is still being drawn.
    EXPECT_FALSE(fs::exists(target));
    printer.Finish();
    EXPECT_EQ(folder.Entries(), std::vector<fs::path>{row.name}); // no temporary file left
    EXPECT_TRUE(ReadAll(target).starts_with(row.start));
    // Finish closes the surface for good: both drawing and finishing a second time are errors.
    EXPECT_THROW(printer.FillBox(0, 0, 1, 1, 0), Error);
    EXPECT_THROW(printer.Finish(), Error);
  }
}

TEST(PrinterSurface, PagesHaveTheSizeTheHostSets) {
  TempFolder folder;
  {
    PrinterSurface svg(PrintTarget::kSvg, folder.path / "label.svg", {.width_mm = 100, .height_mm = 50});
    svg.Finish();
    const std::string text = ReadAll(folder.path / "label.svg");
    // 100 mm and 50 mm in points.
    EXPECT_NE(text.find("width=\"283.46"), std::string::npos);
    // The match stops after two decimals and leaves the quote open, so the number of digits
    // written does not matter.
    EXPECT_NE(text.find("height=\"141.73"), std::string::npos);
    EXPECT_NE(text.find("pt\""), std::string::npos);
  }
  {
    PrinterSurface png(PrintTarget::kPng, folder.path / "label.png",
                       {.width_mm = 100, .height_mm = 50, .dots_per_inch = 203});
    png.Finish();
    const platform::Image image = platform::ReadPng(folder.path / "label.png");
    EXPECT_EQ(image.width, 799); // 100 / 25.4 * 203 = 799.2
    // The dots are rounded to the nearest whole: 50 / 25.4 * 203 = 399.6 gives 400, where cutting
    // off would give 399.
    EXPECT_EQ(image.height, 400);
    // The resolution travels with the picture: 203 dpi is 7992 dots per metre.
    const std::string bytes = ReadAll(folder.path / "label.png");
    // In this PNG chunk the four bytes after the type name hold the horizontal dots per metre,
    // highest byte first.
    const std::size_t phys = bytes.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    const auto byte = [&](std::size_t i) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
    };
    EXPECT_EQ(byte(phys + 4) << 24 | byte(phys + 5) << 16 | byte(phys + 6) << 8 | byte(phys + 7), 7992u);
  }
  // Only the page size check below needs the tool. The SVG and PNG checks have already run by the
  // time the test can be skipped.
  if (std::system("pdfinfo -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdfinfo (poppler) is not installed";
  PrinterSurface pdf(PrintTarget::kPdf, folder.path / "a4.pdf");
  pdf.Finish();
  // std::system returns only a status, so the tool's output goes through a file in the temporary
  // folder.
  const std::string info_file = (folder.path / "info.txt").string();
  ASSERT_EQ(
      std::system(("pdfinfo '" + (folder.path / "a4.pdf").string() + "' > '" + info_file + "'").c_str()), 0);
  EXPECT_NE(ReadAll(info_file).find("595.276 x 841.89 pts (A4)"), std::string::npos) << ReadAll(info_file);
}

// The parent folder does not exist, and the error is expected from Finish, not from the
// constructor, which stands outside the try block. The folder must not be created along the way
// either.
TEST(PrinterSurface, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
  TempFolder folder;
  const fs::path target = folder.path / "missing" / "label.pdf";
  PrinterSurface printer(PrintTarget::kPdf, target);
  try {
    printer.Finish();
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos) << error.what();
  }
  EXPECT_TRUE(folder.Entries().empty());

  // A failed print leaves the old file as it was.
  const fs::path old_file = folder.path / "old.png";
  // The stream is a temporary that closes at the end of this statement, so the old content is on
  // disk before the printer is made.
  std::ofstream(old_file) << "old";
  { PrinterSurface unfinished(PrintTarget::kPng, old_file); }
  EXPECT_EQ(ReadAll(old_file), "old");
}

// The constructor has to refuse each setup, and its message must contain the word page as well as
// the row's own phrase, so that a refusal for another reason does not pass.
TEST(PrinterSurface, PagesAndResolutionsOutsideTheLimitsAreRefusedNamingWhatWasAsked) {
  TempFolder folder;
  // NaN makes every ordering comparison false, so a limit written only as below the minimum or
  // above the maximum would let it through.
  const double nan = std::nan("");
  struct Row {
    const char* name;
    PrintTarget target;
    PageSetup page;
    const char* says;
  };
  // The trailing space in "at least 1 " keeps it from matching a larger number such as 10. In the
  // last row 3000 mm at 300 dpi are about 35433 dots, over the limit for a side although the whole
  // page is only 12 dots high.
  const Row rows[] = {
      {"NaN resolution", PrintTarget::kPng, {.dots_per_inch = nan}, "resolution of nan"},
      {"negative resolution", PrintTarget::kPdf, {.dots_per_inch = -300}, "resolution of -300"},
      {"absurd resolution", PrintTarget::kPdf, {.dots_per_inch = 1e9}, "at most 100000"},
      {"resolution of nothing", PrintTarget::kSvg, {.dots_per_inch = 7e-15}, "at least 1 "},
      {"infinite page", PrintTarget::kPdf, {.width_mm = INFINITY}, "page of inf x 297 mm"},
      {"page of zero", PrintTarget::kSvg, {.height_mm = 0}, "page of 210 x 0 mm"},
      {"page of nothing", PrintTarget::kPng, {.width_mm = 1e-300, .height_mm = 1e-300}, "at least 1 "},
      {"page beyond a document's", PrintTarget::kPdf, {.width_mm = 1e300, .height_mm = 1}, "at most 5080 mm"},
      {"page below a dot",
       PrintTarget::kPng,
       {.width_mm = 1, .height_mm = 1, .dots_per_inch = 1},
       "less than one dot"},
      {"page of gigabytes", PrintTarget::kPng, {.width_mm = 2540, .height_mm = 2540}, "40 million dots"},
      {"side beyond cairo",
       PrintTarget::kPng,
       {.width_mm = 3000, .height_mm = 1, .dots_per_inch = 300},
       "32767 dots a side"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      PrinterSurface printer(row.target, folder.path / "page", row.page);
      FAIL() << "made";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("page"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(row.says), std::string::npos) << e.what();
    }
  }
  // A large but permitted page: A4 at 600 dpi is about 4961 by 7016 dots, or 34.8 million, which
  // stays under the 40 million limit.
  EXPECT_NO_THROW(PrinterSurface(PrintTarget::kPng, folder.path / "a4.png", {.dots_per_inch = 600}));
}

TEST(PrinterSurface, NaNAndFarCoordinatesDrawNothingOrClipAtThePage) {
  TempFolder folder;
  PrinterSurface printer(PrintTarget::kPng, folder.path / "page.png", {.width_mm = 20, .height_mm = 10});
  // Code 3 is pixels, so the coordinates below compare directly with image positions.
  printer.SetScaleMode(3);
  const double nan = std::nan("");
  printer.FillBox(nan, 0, 10, 10, 0);
  printer.Line(0, 0, nan, 5, 0);
  EXPECT_TRUE(InkOf(printer.GetImage()).Empty());

  // 1e300 does not fit in single precision or in an integer, so the edges must be clipped to the
  // page before any narrowing.
  printer.FillBox(100, 50, 1e38, 1e300, 0); // to the far corner: the page's edge
  const platform::Image image = printer.GetImage();
  const Bounds ink = InkOf(image);
  EXPECT_EQ(ink.left, 100);
  EXPECT_EQ(ink.top, 50);
  EXPECT_EQ(ink.right, image.width - 1);
  EXPECT_EQ(ink.bottom, image.height - 1);

  // Text far away, of no size, of NaN size: nothing on the page, and no fault.
  for (const float size : {0.0f, -3.0f, static_cast<float>(nan), 1e30f}) {
    printer.GetFont()->SetSize(size);
    // Set again in each pass, because Print moves the position on. The bad size stays in the
    // printer's font until the next pass replaces it.
    printer.SetCurrentX(-1e38);
    printer.Print(u"0123");
    // The measured width may be NaN only when the size itself is NaN; zero, negative and huge
    // sizes must still give a finite number.
    EXPECT_TRUE(std::isfinite(printer.TextWidth(u"0123")) || std::isnan(size));
  }
  // The box drawn earlier is still the leftmost ink, so none of the texts left a mark to the left
  // of it.
  EXPECT_EQ(InkOf(printer.GetImage()).left, 100);
}

} // namespace
} // namespace quorvel
