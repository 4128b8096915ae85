// quorvel for label printers: ZPL labels turned back into pictures by a decoder of our own, labels
// filled by --fit, bars narrowed by --bar-reduction, all read by the independent reader.
#include "headless/png.h"
#include "support/command_runner.h"
#include "support/reader.h"
#include "support/zpl_decoder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::DecodeZpl;
using testing::RunQuorvel;
using testing::Symbology;
using testing::Zpl;

// Gives each test a folder of its own, made before it and removed with its contents after it. The
// process id and the test's name are both in the folder's name, so tests run in parallel do not
// meet in one folder.
class LabelPrinter : public ::testing::Test {
protected:
  void SetUp() override {
    // The skip returns from SetUp here, so folder_ stays empty and no folder is made.
    if (!testing::kHaveCommand) GTEST_SKIP() << "the quorvel command is not built";
    folder_ = fs::temp_directory_path() / ("quorvel-label-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp too, and then there is nothing to remove.
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  std::string File(const std::string& name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

// Reads in binary so that the bytes come back unchanged; a file that cannot be opened gives an
// empty string, which the assertions on the content then have to catch.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Dark means that the three colour channels average below 128; the top byte is ignored. 0x7F7F7F
// sums to 381 and is dark, 0x808080 sums to 384 and is not.
bool Dark(std::uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 128;
}

// Dark runs along a row (or down a column): first dot and length.
std::vector<std::pair<int, int>> Runs(const platform::Image& image, int line, bool down = false) {
  std::vector<std::pair<int, int>> runs;
  const int length = down ? image.height : image.width;
  for (int i = 0; i < length; ++i) {
    if (!Dark(down ? image.At(line, i) : image.At(i, line))) continue;
    // A new run starts when the last one does not end right before this dot: dark dots 3, 4, 5 and
    // 8 give {3, 3} and {8, 1}.
    if (runs.empty() || runs.back().first + runs.back().second != i) runs.push_back({i, 0});
    ++runs.back().second;
  }
  return runs;
}

// The bars of a module string in the same form as Runs gives for dots, so that the two lists can
// be compared bar by bar: "11010" gives {0, 2} and {3, 1}.
std::vector<std::pair<int, int>> ModuleRuns(const std::string& modules) {
  std::vector<std::pair<int, int>> runs;
  for (std::size_t i = 0; i < modules.size(); ++i) {
    if (modules[i] != '1') continue;
    if (i == 0 || modules[i - 1] != '1') runs.push_back({static_cast<int>(i), 0});
    ++runs.back().second;
  }
  return runs;
}

// The text the reader should return is kept apart from the data given, because a check character
// may be added: EAN13 gains the digit 1, and CODE39 gains L, as A is 10, B is 11 and their sum 21
// stands for L.
struct Symbol {
  std::string style, data, read;
  Symbology symbology;
};
// FitFillsTheLabelWithinOneModule pairs its quiet zones with these rows by index, so a row added
// or moved here needs the same change there.
const Symbol kSymbols[] = {
    {"CODE128", "1234", "1234", Symbology::Code128},
    {"EAN13", "400638133393", "4006381333931", Symbology::Ean13},
    {"CODE39", "AB", "ABL", Symbology::Code39},
};

TEST_F(LabelPrinter, AZplLabelDecodesAtEachResolution) {
  for (const int dpi : {203, 300, 600})
    for (const Symbol& symbol : kSymbols) {
      SCOPED_TRACE(symbol.style + " at " + std::to_string(dpi));
      const std::string zpl = File("label.zpl");
      // A module of 0.25 mm is about 2.0, 2.95 and 5.9 dots at the three resolutions, never
      // exactly a whole number, so the test asks the reader for the text and compares no bar
      // widths.
      const testing::CommandRun run = RunQuorvel(
          {"-s", symbol.style, "-d", symbol.data, "--print", zpl, "--page", "50x25mm", "--printer-dpi",
           std::to_string(dpi), "--print-module", "0.25mm", "--print-height", "15mm", "--at", "5mm,2mm"});
      ASSERT_EQ(run.status, 0) << run.err;
      const std::optional<Zpl> label = DecodeZpl(Contents(zpl));
      ASSERT_TRUE(label);
      // The label's size is the page rounded to the nearest dot: 50 mm is 399.6 dots at 203 dpi,
      // so 400, and 590.6 at 300 dpi, so 591.
      EXPECT_EQ(label->width, std::lround(50 / 25.4 * dpi));
      EXPECT_EQ(label->height, std::lround(25 / 25.4 * dpi));
      EXPECT_EQ(label->picture.height, label->height);
      // The widths are compared in whole bytes, as the picture's rows may be padded to a byte: 591
      // and 592 dots both take 74 bytes.
      EXPECT_EQ((label->picture.width + 7) / 8, (label->width + 7) / 8);
      const testing::Reading reading = testing::Read(label->picture, symbol.symbology);
      ASSERT_TRUE(reading.found);
      EXPECT_EQ(reading.text, symbol.read);
    }
  // Without --printer-dpi, a label printer's 203.
  const testing::CommandRun run = RunQuorvel(
      {"-s", "CODE128", "-d", "1234", "--print", File("plain.zpl"), "--page", "50x25mm", "--at", "5mm,2mm"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::optional<Zpl> label = DecodeZpl(Contents(File("plain.zpl")));
  ASSERT_TRUE(label);
  // 50 mm at 203 dpi; at 300 dpi it would be 591.
  EXPECT_EQ(label->width, 400);
}

// A batch on a sheet of one label: a roll, one ^XA ... ^XZ label a line, each filled by --fit.
TEST_F(LabelPrinter, ABatchOnAZplFileIsARollOfLabels) {
  const std::vector<std::string> lines = {"1234", "Roll-2", "Third label"};
  {
    // The inner block closes the file, and so flushes it, before the command reads it.
    std::ofstream batch(File("lines.txt"));
    for (const std::string& line : lines)
      batch << line << '\n';
  }
  const testing::CommandRun run =
      RunQuorvel({"--batch", File("lines.txt"), "-s", "CODE128", "--print", File("roll.zpl"), "--sheet",
                  "1x1", "--page", "50x25mm", "--print-height", "12mm"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string roll = Contents(File("roll.zpl"));
  std::size_t at = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    // Each pass cuts out one label up to and including its ^XZ. With fewer labels than lines, at
    // is already npos, the search finds nothing and the assertion below fails.
    const std::size_t end = roll.find("^XZ", at);
    ASSERT_NE(end, std::string::npos);
    const std::optional<Zpl> label = DecodeZpl(roll.substr(at, end + 3 - at));
    ASSERT_TRUE(label);
    const testing::Reading reading = testing::Read(label->picture, Symbology::Code128);
    ASSERT_TRUE(reading.found);
    EXPECT_EQ(reading.text, line);
    // Steps over the line ends to the next label; after the last one nothing is left and at
    // becomes npos, which the check after the loop relies on.
    at = roll.find_first_not_of('\n', end + 3);
  }
  EXPECT_EQ(at, std::string::npos); // and no more labels
}

// --fit: the largest module with which symbol, text and quiet zones fit, so that one more dot
// would not; the symbol centred.
TEST_F(LabelPrinter, FitFillsTheLabelWithinOneModule) {
  const double label_mm = 50;
  // Held by index against kSymbols. The 7 for EAN13 is the smaller of its two sides, so the width
  // checked below is a lower bound for it.
  const double quiet[] = {10, 7, 10}; // modules each side, as kSymbols
  for (const int dpi : {203, 300})
    for (std::size_t s = 0; s < std::size(kSymbols); ++s) {
      const Symbol& symbol = kSymbols[s];
      SCOPED_TRACE(symbol.style + " at " + std::to_string(dpi));
      // Every call writes the same fit.png, so the first picture has to be read into memory before
      // the second print replaces it.
      const auto print = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"-s",
                                         symbol.style,
                                         "-d",
                                         symbol.data,
                                         "--print",
                                         File("fit.png"),
                                         "--page",
                                         "50x25mm",
                                         "--printer-dpi",
                                         std::to_string(dpi),
                                         "--print-height",
                                         "12mm",
                                         "--dump",
                                         "-q"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunQuorvel(args);
      };
      const testing::CommandRun fit = print({"--fit"});
      ASSERT_EQ(fit.status, 0) << fit.err;
      const platform::Image page = platform::ReadPng(File("fit.png"));
      // The leftmost and rightmost dark columns of the whole page, the text under the bars
      // included; a blank page gives the page's width and -1.
      const auto ink = [](const platform::Image& image) {
        int left = image.width, right = -1;
        for (int y = 0; y < image.height; ++y)
          for (int x = 0; x < image.width; ++x)
            if (Dark(image.At(x, y))) left = std::min(left, x), right = std::max(right, x);
        return std::pair{left, right};
      };
      const auto [left, right] = ink(page);
      const std::string modules = nlohmann::json::parse(fit.out)["Modules"];
      const std::vector<std::pair<int, int>> bars = ModuleRuns(modules);
      // A row 8 mm down the page, 63 at 203 dpi, has to cross the bars and not the text; the count
      // of runs checked next would show a row that missed them.
      const std::vector<std::pair<int, int>> printed = Runs(page, static_cast<int>(8 / 25.4 * dpi));
      ASSERT_EQ(printed.size(), bars.size());
      // The module in dots comes from the first bar: one of 2 modules printed 10 dots wide gives
      // 5.
      const int dots = printed[0].second / bars[0].second;
      ASSERT_GE(dots, 1);
      const double label_dots = label_mm / 25.4 * dpi;
      // The spare dot allows for the page being a whole number of dots while label_dots is not. A
      // symbol of 57 modules with 10 quiet ones each side would take 385 dots at 5 a module,
      // within 399.6, but 462 at 6.
      EXPECT_LE(right - left + 1 + 2 * quiet[s] * dots, label_dots + 1);
      EXPECT_NEAR(left, page.width - 1 - right, 2); // centred to a dot
      const testing::Reading reading = testing::Read(page, symbol.symbology);
      ASSERT_TRUE(reading.found);
      EXPECT_EQ(reading.text, symbol.read);

      // One dot more and the symbol with its quiet zones is wider than the label.
      const testing::CommandRun bigger = print({"--dots", std::to_string(dots + 1), "--at", "0,0"});
      // Either outcome shows that the larger module is too much: the command prints and the ink
      // with its quiet zones is measured, or it refuses because the symbol leaves the page.
      if (bigger.status == 0) {
        const auto [wide_left, wide_right] = ink(platform::ReadPng(File("fit.png")));
        EXPECT_GT(wide_right - wide_left + 1 + 2 * quiet[s] * (dots + 1), label_dots);
      } else {
        EXPECT_NE(bigger.err.find("does not lie wholly on the page"), std::string::npos) << bigger.err;
      }
    }
}

// On a document the module is not held to dots: the symbol and its quiet zones fill the label.
TEST_F(LabelPrinter, FitFillsADocumentPage) {
  if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler) is not installed";
  const testing::CommandRun run =
      RunQuorvel({"-s", "CODE128", "-d", "1234", "--print", File("fit.pdf"), "--page", "50x25mm", "--fit",
                  "--set", "PrinterScaleMode=6", "--print-height", "12", "--dump"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The module is taken as millimetres, which rests on the PrinterScaleMode set in the command
  // above.
  const double module_mm = nlohmann::json::parse(run.out)["Properties"]["PrinterLineWidth"];
  constexpr int kDpi = 600;
  // With -singlefile pdftoppm adds no page number, so the output is fit.png; the name is passed
  // without its extension because pdftoppm adds that itself.
  ASSERT_EQ(std::system(("pdftoppm -r " + std::to_string(kDpi) + " -gray -png -singlefile '" +
                         File("fit.pdf") + "' '" + File("fit") + "'")
                            .c_str()),
            0);
  const platform::Image page = platform::ReadPng(File("fit.png"));
  const std::vector<std::pair<int, int>> runs = Runs(page, page.height / 2);
  ASSERT_FALSE(runs.empty());
  // From the first bar's left edge to the last bar's right edge, in dots of 1/600 inch turned into
  // millimetres; one dot is about 0.042 mm.
  const double bars_mm = (runs.back().first + runs.back().second - runs.front().first) * 25.4 / kDpi;
  // Ten modules of quiet zone each side; a pixel of rasterising either end.
  EXPECT_NEAR(bars_mm + 20 * module_mm, 50, 2 * 25.4 / kDpi);
  // The left margin against the right one, equal within two pixels.
  EXPECT_NEAR(runs.front().first, page.width - (runs.back().first + runs.back().second), 2);
  const testing::Reading reading = testing::Read(page, Symbology::Code128);
  ASSERT_TRUE(reading.found);
  EXPECT_EQ(reading.text, "1234");
}

// With 3 dots a module and 1 taken off, a bar of 2 modules prints 5 dots wide and one of 1 module
// prints 2. The test runs upright and turned a quarter, so the dot has to come off across the bar
// both ways.
TEST_F(LabelPrinter, BarReductionTakesItsDotsOffEveryBar) {
  struct Row {
    std::string orientation;
    bool down; // bars across the page's height
  };
  for (const Row& row : {Row{"qv_0", false}, Row{"qv_90", true}}) {
    SCOPED_TRACE(row.orientation);
    const testing::CommandRun run = RunQuorvel({"-s",
                                                "CODE128",
                                                "-d",
                                                "1234",
                                                "--set",
                                                "Orientation=" + row.orientation,
                                                "--print",
                                                File("narrow.png"),
                                                "--page",
                                                "60x60mm",
                                                "--printer-dpi",
                                                "203",
                                                "--dots",
                                                "3",
                                                "--bar-reduction",
                                                "1",
                                                "--print-height",
                                                "15mm",
                                                "--at",
                                                "10mm,10mm",
                                                "--dump"});
    ASSERT_EQ(run.status, 0) << run.err;
    const platform::Image page = platform::ReadPng(File("narrow.png"));
    const std::vector<std::pair<int, int>> bars = ModuleRuns(nlohmann::json::parse(run.out)["Modules"]);
    // The symbol starts 10 mm in and its bars are 15 mm long, so dot 119, about 15 mm in, crosses
    // them; it is a row when upright and a column when turned.
    const std::vector<std::pair<int, int>> printed = Runs(page, static_cast<int>(15 / 25.4 * 203), row.down);
    ASSERT_EQ(printed.size(), bars.size());
    // Turned a quarter, the symbol starts at the bottom; each bar keeps its near edge on the grid.
    for (std::size_t i = 0; i < bars.size(); ++i) {
      // Down the page the turned bars come in reverse, so the first bar in the module string is
      // matched with the last printed run.
      const std::size_t j = row.down ? bars.size() - 1 - i : i;
      EXPECT_EQ(printed[j].second, 3 * bars[i].second - 1) << i;
      if (!row.down) {
        // The distance between bar starts keeps the full 3 dots a module: bars at modules 0 and 3
        // start 9 dots apart, because the reduction comes off the far edge.
        EXPECT_EQ(printed[i].first - printed[0].first, 3 * (bars[i].first - bars[0].first)) << i;
      }
    }
    const testing::Reading reading = testing::Read(page, Symbology::Code128);
    ASSERT_TRUE(reading.found);
    EXPECT_EQ(reading.text, "1234");
  }
}

TEST_F(LabelPrinter, RefusesWhatCannotPrint) {
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  // Only a name, as File creates nothing; the folder therefore stays empty unless the command
  // writes to it.
  const std::string png = File("no.png");
  // Each message is a fragment looked for in the error output, not the whole text. In the row with
  // a reduction of 2, a bar one module wide would have 2 - 2 = 0 dots left.
  const Row rows[] = {
      {{"--print", png, "--dots", "2", "--print-module", "0.25mm"}, "both give the module"},
      {{"--print", png, "--dots", "0"}, "--dots"},
      {{"--print", png, "--dots", "1.5"}, "whole dots"},
      {{"--print", png, "--fit", "--at", "1,1"}, "leave out --at"},
      {{"--print", png, "--dots", "2", "--bar-reduction", "2"}, "leaves nothing of a bar"},
      {{"--print", png, "--page", "10x10mm", "--fit"}, "does not fit"},
      {{"--fit"}, "needs --print"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    std::vector<std::string> args = {"-s", "CODE128", "-d", "1234"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const testing::CommandRun run = RunQuorvel(args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    // A refusal must come before any output is written, a partial file included; as the rows share
    // one folder, a file left by one would fail the later ones too.
    EXPECT_TRUE(fs::is_empty(folder_));
  }
}

} // namespace
} // namespace quorvel
