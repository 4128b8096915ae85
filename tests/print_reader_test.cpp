// Real printed output judged from outside: raster pages decoded by the independent reader, the
// dots of a label printer counted, and a PDF page rasterised by poppler and measured.
#include "control/barcode.h"
#include "headless/cairo_surface.h"
#include "headless/memory_clipboard.h"
#include "headless/memory_host.h"
#include "headless/png.h"
#include "headless/printer_surface.h"
#include "print/printer_layout.h"
#include "support/cairo_control.h"
#include "support/reader.h"
#include "support/reader_cases.h"
#include "support/retail_modules.h"
#include "support/u16.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using platform::PrinterSurface;
using platform::PrintTarget;
using testing::Read;
using testing::Symbology;

// A square page that holds the symbol in any orientation at (1 cm, 1 cm), with the ITF frame.
std::shared_ptr<PrinterSurface> PageFor(float width_cm, float height_cm, double dpi,
                                        PrintTarget target = PrintTarget::kPng,
                                        fs::path path = "unused.png") {
  const double side_mm = (width_cm + height_cm) * 10 + 40;
  return std::make_shared<PrinterSurface>(
      target, std::move(path),
      platform::PageSetup{.width_mm = side_mm, .height_mm = side_mm, .dots_per_inch = dpi});
}

bool IsDark(std::uint32_t pixel) {
  const auto r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return r + g + b < 3 * 128;
}

TEST(PrintReader, RasterPagesOfEveryReadableStyleDecodeInAllOrientations) {
  // Four dots at 300 dpi. The reader loses some full-ASCII Code 39 symbols whose narrow bars come
  // out 4 and 5 dots wide at 0.35 mm, depending on where the modules fall on the dot grid.
  constexpr float kWholeDots = 4.0f / 300 * 2.54f;
  for (const testing::ReaderCase& row : testing::ReaderCases()) {
    for (const bool retail : {false, true}) {
      if (retail && !row.retail) continue;
      for (const std::int32_t orientation : {qv_0, qv_90, qv_180, qv_270}) {
        SCOPED_TRACE(testing::U8(row.input) + " in orientation " + std::to_string(orientation) +
                     (retail ? " retail" : " plain"));
        testing::CairoControl real;
        real.control.SetOrientation(orientation);
        real.control.SetUseCheckCode(row.use_check);
        if (row.style == qv_Code39Ext) real.control.SetPrinterLineWidth(kWholeDots);
        real.control.SetDrawUpcEanStandard(retail);
        real.control.SetInputAndStyle(row.input, row.style);
        ASSERT_TRUE(real.control.ValidInput());
        // The control's own units: 1.3 cm high, at (1 cm, 1 cm).
        auto page = PageFor(real.control.PrinterBarcodeWidth(), real.control.PrinterBarcodeHeight(), 300);
        real.control.SetPrinterObj(page);
        real.control.BarcodePrint(1, 1);
        const testing::Reading reading = Read(page->GetImage(), row.symbology, row.options);
        EXPECT_TRUE(reading.found);
        EXPECT_EQ(reading.text, row.read);
      }
    }
  }
}

TEST(PrintReader, RetailLayoutsOnPaperDecodeInAllOrientations) {
  struct Row {
    std::int32_t style;
    std::u16string modules;
    std::u16string output;
    Symbology symbology;
    std::string read;
    bool add_on = false;
  };
  const Row rows[] = {
      {qv_EAN_13, testing::Ean13Modules("4006381333931"), u"4006381333931", Symbology::Ean13,
       "4006381333931"},
      {qv_EAN_8, testing::Ean8Modules("96385074"), u"96385074", Symbology::Ean8, "96385074"},
      {qv_UPC_A, testing::UpcAModules("036000291452"), u"036000291452", Symbology::UpcA, "036000291452"},
      {qv_UPC_E, testing::UpcEModules("04252614"), u"04252614", Symbology::UpcE, "04252614"},
      {qv_EAN_13,
       testing::Ean13Modules("4006381333931") + std::u16string(10, u'0') + testing::AddOnModules("12"),
       u"4006381333931 12", Symbology::Ean13, "4006381333931 12", true},
  };
  for (const Row& row : rows) {
    for (const std::int32_t orientation : {qv_0, qv_90, qv_180, qv_270}) {
      SCOPED_TRACE(row.read + " in orientation " + std::to_string(orientation));
      testing::CairoControl real;
      ControlState state = real.control.State();
      state.BarCodeStyle = row.style;
      state.Modules = row.modules;
      state.BarCodeOutput = state.DisplayText = row.output;
      state.Orientation = orientation;
      state.DrawUpcEanStandard = true;
      // Room for the leading and trailing digits in the rotation box, as the build allows it.
      const float module = state.PrinterLineWidth;
      state.PrinterBarcodeWidth = static_cast<float>(row.modules.size() + 16) * module;
      auto page = PageFor(state.PrinterBarcodeWidth, state.PrinterBarcodeHeight, 300);
      state.PrinterObj = page;
      page->SetFont(state.PrinterFont);
      RenderToPrinter(state, real.host, 1, 1);
      const testing::Reading reading = Read(page->GetImage(), row.symbology, {.require_add_on = row.add_on});
      ASSERT_TRUE(reading.found);
      EXPECT_EQ(reading.text, row.read);
    }
  }
}

// The dots along a line through the bars: a row for the plain orientation, a column from the
// bottom up for qv_90.
std::vector<bool> DotsThroughBars(const platform::Image& page, std::int32_t orientation, int at) {
  std::vector<bool> dots;
  if (orientation == qv_0) {
    for (int x = 0; x < page.width; ++x)
      dots.push_back(page.At(x, at) == 0);
  } else {
    for (int y = page.height - 1; y >= 0; --y)
      dots.push_back(page.At(at, y) == 0);
  }
  return dots;
}

TEST(PrintReader, ALabelPrinterPrintsEveryModuleAsTheSameWholeDots) {
  struct Row {
    double dpi;
    int dots; // per module
    std::int32_t orientation;
  };
  const Row rows[] = {{203, 2, qv_0}, {203, 3, qv_90}, {300, 2, qv_0}, {600, 5, qv_90}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.dpi) + " dpi, " + std::to_string(row.dots) + " dots");
    testing::CairoControl real;
    real.control.SetOrientation(row.orientation);
    real.control.SetIncludeText(qv_None);
    real.control.SetInputAndStyle(u"Code128-2001 on a label", qv_Code128);
    auto page = PageFor(10, 3, row.dpi);
    page->SetScaleMode(platform::kUnitMillimeters); // the printer's unit plays no part
    real.control.SetPrinterObj(page);
    real.control.SetPrinterScaleMode(qv_Inches);
    // Off the dot grid: 0.123 inch from the page's edge.
    real.control.BarcodePrint(0.123f, 0.2f, u"", -1, 0.5f, static_cast<float>(row.dots / row.dpi));

    const std::u16string& modules = real.control.State().Modules;
    const int across = static_cast<int>((0.2 + 0.25) * row.dpi); // half way along the bars
    const std::vector<bool> dots = DotsThroughBars(page->GetImage(), row.orientation, across);
    const auto first = static_cast<std::size_t>(std::find(dots.begin(), dots.end(), true) - dots.begin());
    ASSERT_LT(first, dots.size());
    ASSERT_GE(dots.size(), first + modules.size() * row.dots + 1);
    for (std::size_t i = 0; i < modules.size() * row.dots; ++i)
      ASSERT_EQ(dots[first + i], modules[i / row.dots] == u'1') << "dot " << i << " of the symbol";
    EXPECT_FALSE(dots[first + modules.size() * row.dots]);
  }
}

TEST(PrintReader, APdfPageCarriesBarsOfThePhysicalWidthAskedFor) {
  if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler) is not installed";
  const fs::path folder = fs::temp_directory_path() / ("quorvel-pdf-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path pdf = folder / "label.pdf";

  testing::CairoControl real;
  real.control.SetInputAndStyle(u"Code128-2001", qv_Code128);
  auto printer = std::make_shared<PrinterSurface>(PrintTarget::kPdf, pdf,
                                                  platform::PageSetup{.width_mm = 100, .height_mm = 50});
  real.control.SetPrinterObj(printer);
  real.control.BarcodePrint(1, 1); // 0.035 cm modules, 1.3 cm high, at 1 cm from the corner
  printer->Finish();

  constexpr double kDpi = 600;
  const std::string command =
      "pdftoppm -r 600 -gray -png -singlefile '" + pdf.string() + "' '" + (folder / "page").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const platform::Image page = platform::ReadPng(folder / "page.png");
  fs::remove_all(folder);
  EXPECT_NEAR(page.width, 100 / 25.4 * kDpi, 1);

  // Along a row through the bars, each bar is as wide as its modules: 0.35 mm each.
  const double dots_per_module = 0.35 / 25.4 * kDpi;
  const int row = static_cast<int>(15 / 25.4 * kDpi);
  std::vector<std::pair<int, int>> bars; // first and last dark dot
  for (int x = 0; x < page.width; ++x) {
    if (!IsDark(page.At(x, row))) continue;
    if (bars.empty() || bars.back().second != x - 1) bars.emplace_back(x, x);
    bars.back().second = x;
  }
  const std::u16string& modules = real.control.State().Modules;
  std::vector<std::pair<std::size_t, std::size_t>> runs; // first module and length of each bar
  for (std::size_t i = 0; i < modules.size(); ++i) {
    if (modules[i] != u'1') continue;
    if (i == 0 || modules[i - 1] != u'1') runs.emplace_back(i, 0);
    ++runs.back().second;
  }
  ASSERT_EQ(bars.size(), runs.size());
  const double left = 10 / 25.4 * kDpi;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(bars[i].first, left + runs[i].first * dots_per_module, 1.0);
    EXPECT_NEAR(bars[i].second + 1 - bars[i].first, runs[i].second * dots_per_module, 1.5);
  }
  EXPECT_NEAR(bars.back().second + 1 - bars.front().first, modules.size() * dots_per_module, 1.0);

  const testing::Reading reading = Read(page, Symbology::Code128);
  ASSERT_TRUE(reading.found);
  EXPECT_EQ(reading.text, "Code128-2001");
}

} // namespace
} // namespace quorvel
