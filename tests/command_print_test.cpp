// quorvel --print: pages written by the command, measured and decoded from outside.
#include "headless/png.h"
#include "support/command_runner.h"
#include "support/reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::RunQuorvel;

// Gives each test its own empty folder. The name holds the process id and the name of the test, so
// tests run at the same time do not write over each other's pages. One test relies on the folder
// being empty at its start.
class CommandPrint : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testing::kHaveCommand) GTEST_SKIP() << "the quorvel command is not built";
    folder_ = fs::temp_directory_path() / ("quorvel-print-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // A skipped SetUp leaves folder_ empty, and TearDown still runs.
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  fs::path File(const std::string& name) const { return folder_ / name; }

  // Rasterised by poppler, independently of cairo.
  platform::Image Rasterise(const fs::path& pdf, int dpi) const {
    // With -singlefile poppler puts no page number into the name, so the picture is found at the
    // stem with ".png" added. The quotes in the command let the paths contain spaces.
    const fs::path stem = folder_ / "raster";
    const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -gray -png -singlefile '" +
                                pdf.string() + "' '" + stem.string() + "'";
    // A failed conversion gives an empty image, so the caller has to check the width before it
    // measures anything.
    if (std::system(command.c_str()) != 0) return {};
    return platform::ReadPng(stem.string() + ".png");
  }

  fs::path folder_;
};

// A run covers first up to, but not including, first + length. DarkRuns counts in dots and BarRuns
// in modules, so a comparison has to scale one by the dots per module.
struct Span {
  int first; // dot or module
  int length;
};

// The dark spans along a row, and the bars of a module string as spans of its "1"s.
std::vector<Span> DarkRuns(const platform::Image& image, int row) {
  std::vector<Span> runs;
  for (int x = 0; x < image.width; ++x) {
    const std::uint32_t p = image.At(x, row);
    // The three colour bytes are added up, and a pixel counts as light when their mean is 128 or
    // more. That puts the grey dots at the edge of a bar on one side or the other.
    if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) >= 3 * 128) continue;
    // A new run starts when this dot does not follow directly on the last run. It starts with
    // length 0 because the next line counts the dot: dark dots at 3, 4 and 7 give {3, 2} and {7,
    // 1}.
    if (runs.empty() || runs.back().first + runs.back().length != x) runs.push_back({x, 0});
    ++runs.back().length;
  }
  return runs;
}

// Gives the bars in the same order from left to right as DarkRuns, so the two lists can be
// compared by index. "1101" becomes {0, 2} and {3, 1}.
std::vector<Span> BarRuns(const std::string& modules) {
  std::vector<Span> runs;
  for (std::size_t i = 0; i < modules.size(); ++i) {
    if (modules[i] != '1') continue;
    if (i == 0 || modules[i - 1] != '1') runs.push_back({static_cast<int>(i), 0});
    ++runs.back().length;
  }
  return runs;
}

TEST_F(CommandPrint, APdfPageCarriesBarsOfThePhysicalWidthAskedFor) {
  if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler) is not installed";
  struct Row {
    std::vector<std::string> args;
    // The expected sizes are in millimetres whatever unit the arguments use. The first row stays
    // with the new control's centimetres, so --at 1,1 means 10 mm; the second changes the scale
    // mode, and its numbers are millimetres already.
    double module_mm, x_mm, y_mm;
  };
  const Row rows[] = {
      {{"--at", "1,1"}, 0.35, 10, 10}, // a new control: 0.035 cm modules
      {{"--set", "PrinterScaleMode=6", "--print-module", "0.5", "--at", "20,30"}, 0.5, 20, 30},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.module_mm);
    const fs::path pdf = File("label.pdf");
    std::vector<std::string> args = {"-s",         "CODE128", "-d",     "Code128-2001", "--print",
                                     pdf.string(), "--page",  "120x60", "--dump"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const testing::CommandRun run = RunQuorvel(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string modules = nlohmann::json::parse(run.out)["Modules"];

    constexpr int kDpi = 600;
    const platform::Image page = Rasterise(pdf, kDpi);
    ASSERT_GT(page.width, 0);
    // 120 mm at 600 dots per inch are 2834.6 dots, so the page may be off by the rounding.
    EXPECT_NEAR(page.width, 120 / 25.4 * kDpi, 1);
    const double dots_per_mm = kDpi / 25.4;
    // Measures 5 mm below the top of the symbol, well inside the bars.
    const std::vector<Span> printed = DarkRuns(page, static_cast<int>((row.y_mm + 5) * dots_per_mm));
    const std::vector<Span> bars = BarRuns(modules);
    // The lists are compared by index below, so a different number of bars has to end the test
    // here.
    ASSERT_EQ(printed.size(), bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
      SCOPED_TRACE(i);
      // Each position is worked out from the module's index and not from the bar before, so an
      // error that adds up along the symbol would show. A module of 0.35 mm is 8.27 dots, so edges
      // fall between dots. A length depends on two edges and gets the wider tolerance.
      EXPECT_NEAR(printed[i].first, (row.x_mm + bars[i].first * row.module_mm) * dots_per_mm, 1.0);
      EXPECT_NEAR(printed[i].length, bars[i].length * row.module_mm * dots_per_mm, 1.5);
    }
    const testing::Reading reading = testing::Read(page, testing::Symbology::Code128);
    ASSERT_TRUE(reading.found);
    EXPECT_EQ(reading.text, "Code128-2001");
  }
}

TEST_F(CommandPrint, ALabelPrinterPageOfWholeDotModules) {
  const fs::path png = File("label.png");
  // Two dots of 203 per inch, in inches.
  const testing::CommandRun run =
      RunQuorvel({"-s", "CODE128", "-d", "Label 203", "--set", "PrinterScaleMode=5", "--print", png.string(),
                  "--printer-dpi", "203", "--page", "80x30", "--print-module", "0.00985222", "--at",
                  "0.13,0.1", "--dump"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string modules = nlohmann::json::parse(run.out)["Modules"];
  const platform::Image page = platform::ReadPng(png);
  EXPECT_EQ(page.width, 639); // 80 mm at 203 dpi
  // Sizes are rounded to the nearest dot: 80 mm are 639.4 dots and become 639, 30 mm are 239.8 and
  // become 240.
  EXPECT_EQ(page.height, 240);
  // This is dot row 60. The symbol starts 0.1 inch down, at about row 20, so the row crosses the
  // bars.
  const std::vector<Span> printed = DarkRuns(page, static_cast<int>(0.3 * 203));
  const std::vector<Span> bars = BarRuns(modules);
  ASSERT_EQ(printed.size(), bars.size());
  for (std::size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE(i);
    // Positions are counted from the first bar because --at 0.13 inch is 26.4 dots and has to be
    // rounded. From there on everything is a whole number of dots, so the comparison needs no
    // tolerance.
    EXPECT_EQ(printed[i].first - printed[0].first, 2 * bars[i].first);
    EXPECT_EQ(printed[i].length, 2 * bars[i].length);
  }
  const testing::Reading reading = testing::Read(page, testing::Symbology::Code128);
  ASSERT_TRUE(reading.found);
  EXPECT_EQ(reading.text, "Label 203");
}

// Every module a whole number of dots on a label printer's page, whatever module was asked for.
TEST_F(CommandPrint, LabelsAtEveryModuleDecodeInWholeDots) {
  // The text read back includes the check character added by the control: AB in Code 39 is read as
  // ABL, since A (10) and B (11) add up to 21, the value of L.
  struct Symbol {
    std::string style, data, read;
    testing::Symbology symbology;
    double largest_mm; // 50 mm hold the symbol with its quiet zones up to this module
  };
  const Symbol symbols[] = {
      {"CODE128", "1234", "1234", testing::Symbology::Code128, 0.5},
      {"EAN13", "400638133393", "4006381333931", testing::Symbology::Ean13, 0.4},
      {"CODE39", "AB", "ABL", testing::Symbology::Code39, 0.5},
  };
  const double modules_mm[] = {0.1, 0.125, 0.127, 0.15, 0.2, 0.25, 0.3, 0.33, 0.4, 0.5};
  const fs::path png = File("label.png");
  for (const double dpi : {203.0, 300.0})
    for (const Symbol& symbol : symbols)
      for (const double module_mm : modules_mm) {
        // Leaves out modules too wide for the page. An EAN-13 symbol has 95 modules, which at 0.5
        // mm take 47.5 of the 50 mm and leave too little for the quiet zones.
        if (module_mm > symbol.largest_mm) continue;
        SCOPED_TRACE(symbol.style + " " + std::to_string(module_mm) + " mm at " + std::to_string(dpi));
        const testing::CommandRun run = RunQuorvel(
            {"-s", symbol.style, "-d", symbol.data, "--print", png.string(), "--page", "50x25mm",
             "--printer-dpi", std::to_string(dpi), "--print-module", std::to_string(module_mm) + "mm",
             "--print-height", "15mm", "--at", "4mm,2mm", "--dump"});
        ASSERT_EQ(run.status, 0) << run.err;
        // The module is rounded to whole dots, with one dot as the least. At 203 dpi, 0.1 mm is
        // 0.8 dots and prints as 1, and 0.25 mm is 1.998 and prints as 2.
        const int dots = std::max(1, static_cast<int>(std::nearbyint(module_mm / 25.4 * dpi)));
        const bool whole = std::abs(module_mm / 25.4 * dpi - dots) < 1e-4;
        // The note has to appear exactly when the module printed differs from the one asked for.
        // Even 1.998 dots printed as 2 is a difference, as it is more than 1e-4 away.
        EXPECT_EQ(run.err.find("note: module") == std::string::npos, whole) << run.err;
        const platform::Image page = platform::ReadPng(png);
        const std::string modules = nlohmann::json::parse(run.out)["Modules"];
        // The row is 6 mm from the top of the page. The bars begin at 2 mm and are 15 mm high, so
        // it crosses them at both resolutions.
        const std::vector<Span> printed = DarkRuns(page, static_cast<int>(6 / 25.4 * dpi));
        const std::vector<Span> bars = BarRuns(modules);
        ASSERT_EQ(printed.size(), bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
          EXPECT_EQ(printed[i].first - printed[0].first, dots * bars[i].first) << i;
          EXPECT_EQ(printed[i].length, dots * bars[i].length) << i;
        }
        const testing::Reading reading = testing::Read(page, symbol.symbology);
        ASSERT_TRUE(reading.found);
        EXPECT_EQ(reading.text, symbol.read);
      }
}

TEST_F(CommandPrint, OverridesLastAndShowInTheDump) {
  const testing::CommandRun run =
      RunQuorvel({"-s", "CODE39", "-d", "ABC", "--print", File("page.svg").string(), "--print-height", "2.5",
                  "--print-ratio", "2", "--dump"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json dump = nlohmann::json::parse(run.out);
  EXPECT_FLOAT_EQ(dump["Properties"]["PrinterBarcodeHeight"].get<float>(), 2.5f);
  EXPECT_EQ(dump["Properties"]["WideNarrowRatio"], 2);
  EXPECT_TRUE(fs::exists(File("page.svg")));
}

TEST_F(CommandPrint, NoFileForRejectedInputOrAPageItCannotMake) {
  struct Row {
    std::vector<std::string> args;
    // 1 stands for data the style cannot encode, such as lower case letters in Code 39, and 2 for
    // arguments or files the command cannot use.
    int status;
  };
  const std::string pdf = File("page.pdf").string();
  const Row rows[] = {
      {{"-s", "CODE39", "-d", "abc", "--print", pdf}, 1},
      {{"-s", "CODE39", "-d", "ABC", "--print", File("page.jpg").string()}, 2},
      {{"-s", "CODE39", "-d", "ABC", "--print", pdf, "--page", "100"}, 2},
      {{"-s", "CODE39", "-d", "ABC", "--print", pdf, "--at", "1;2"}, 2},
      {{"-s", "CODE39", "-d", "ABC", "--print", File("missing/page.pdf").string()}, 2},
      {{"-s", "CODE39", "-d", "ABC", "--at", "1,2"}, 2}, // --at without --print
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.back());
    std::vector<std::string> args = row.args;
    const testing::CommandRun run = RunQuorvel(args);
    EXPECT_EQ(run.status, row.status) << run.err;
    // The folder is shared by all rows, so this also notices what an earlier row left behind. It
    // covers any file, including one half written under another name.
    EXPECT_TRUE(fs::is_empty(folder_));
  }
}

} // namespace
} // namespace quorvel
