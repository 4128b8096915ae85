// The command's picture output: PNG files of the control's picture, the screen's resolution (in
// the file too), the control's extent and the clipboard.
#include "headless/png.h"
#include "support/command_runner.h"
#include "support/reader.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace quorvel {
namespace {

using Outcome = testing::CommandRun;

// Gives each test an empty folder for its pictures. The process id keeps test programs running
// side by side apart; tests within one process use the same path one after another, which works
// because each removes it at its end.
class CommandPicture : public ::testing::Test {
protected:
  void SetUp() override {
    // The skip returns from SetUp before folder_ is set, and the test body is then not run.
    if (!testing::kHaveCommand) GTEST_SKIP() << "the quorvel command is not built";
    folder_ = std::filesystem::temp_directory_path() / ("quorvel-picture-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when folder_ is still empty and there is nothing
    // to remove.
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  Outcome Run(std::vector<std::string> args, const std::vector<std::string>& unset = {}) {
    return testing::RunQuorvel(std::move(args), unset);
  }

  std::string File(const char* name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_;
};

// The pixels per inch a PNG file says it has (its pHYs chunk), 0 when it says none.
double PngDotsPerInch(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t chunk = bytes.find("pHYs");
  // Twelve bytes are needed from the start of the name: four for "pHYs" itself and four for each
  // of the two densities, of which the horizontal one is read.
  if (chunk == std::string::npos || chunk + 12 > bytes.size()) return 0;
  std::uint32_t per_metre = 0;
  // PNG stores numbers with the high byte first. The cast keeps bytes above 127 from being
  // extended with sign bits, which would spoil the bytes already shifted in.
  for (int i = 0; i < 4; ++i)
    per_metre = per_metre << 8 | static_cast<unsigned char>(bytes[chunk + 4 + i]);
  // An inch is 0.0254 metres, so 3780 pixels per metre come out as 96.012 per inch.
  return per_metre * 0.0254;
}

TEST_F(CommandPicture, WritesTheControlsPictureAsPng) {
  // The text is what a reader must find in the picture, so it includes the check digit that the
  // input leaves out: 590123412345 reads as 5901234123457.
  struct Row {
    std::vector<std::string> args;
    testing::Symbology symbology;
    std::string text;
  };
  const Row rows[] = {
      {{"-s", "EAN_13", "-d", "590123412345"}, testing::Symbology::Ean13, "5901234123457"},
      {{"-s", "UPC_A", "-d", "03600029145", "--set", "Orientation=2"},
       testing::Symbology::UpcA,
       "036000291452"},
      {{"-s", "CODE128", "-d", "Code128-2001", "--dpi", "192", "--height", "90"},
       testing::Symbology::Code128,
       "Code128-2001"},
  };
  for (const Row& row : rows) {
    // Takes the style and the data by position, so each row has to begin with -s, the style, -d
    // and the data.
    SCOPED_TRACE(row.args[1] + " " + row.args[3]);
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"-o", File("picture.png"), "--dump"});
    const Outcome outcome = Run(args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto dump = nlohmann::json::parse(outcome.out);
    // An inch has 1440 twips: 1440 / 96 is 15 per pixel, and 1440 / 192 is 7.5. The resolution is
    // recognised only when --dpi is the fifth argument, so a new row has to keep it there.
    const double twips_per_pixel = row.args.size() > 5 && row.args[4] == "--dpi" ? 7.5 : 15;
    const platform::Image picture = platform::ReadPng(File("picture.png"));
    // Whole pixels nearest to the extent in twips.
    EXPECT_EQ(picture.width, static_cast<int>(std::nearbyint(dump["Width"].get<double>() / twips_per_pixel)));
    EXPECT_EQ(picture.height,
              static_cast<int>(std::nearbyint(dump["Height"].get<double>() / twips_per_pixel)));
    const auto reading = testing::Read(picture, row.symbology);
    EXPECT_TRUE(reading.found);
    EXPECT_EQ(reading.text, row.text);
  }
}

TEST_F(CommandPicture, ExtentInPixelsAtTheScreensResolution) {
  // Two pixels per module at any resolution; the border of 15 pixels likewise.
  for (const std::string dpi : {"96", "192"}) {
    SCOPED_TRACE(dpi);
    const Outcome outcome = Run({"-s", "CODE39", "-d", "CODE39", "--set", "IncludeText=0", "--dpi", dpi,
                                 "--height", "50", "-o", File("dpi.png")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const platform::Image picture = platform::ReadPng(File("dpi.png"));
    // The symbol has 143 modules: start, six characters, check character and stop make nine
    // characters of 15 modules, with eight gaps of one between them. At two pixels each and 15
    // pixels of border on both sides that is 316 pixels.
    EXPECT_EQ(picture.width, 143 * 2 + 30);
    EXPECT_EQ(picture.height, 50);
    // The file holds whole pixels per metre, so the resolution read back is slightly off. Half a
    // pixel per metre is about 0.013 per inch, which the tolerance allows.
    EXPECT_NEAR(PngDotsPerInch(File("dpi.png")), std::stod(dpi), 0.02);
  }
  // Without auto-size the control keeps the extent asked for and the bars span it.
  const Outcome stretched = Run({"-s", "CODE39", "-d", "CODE39", "--set", "AutoSize=2", "--width", "600",
                                 "--height", "160", "-o", File("stretched.png")});
  ASSERT_EQ(stretched.status, 0) << stretched.err;
  const platform::Image picture = platform::ReadPng(File("stretched.png"));
  EXPECT_EQ(picture.width, 600);
  EXPECT_EQ(picture.height, 160);
  // The W is the check character, which is part of the bars, so the reader returns it with the
  // data.
  EXPECT_EQ(testing::Read(picture, testing::Symbology::Code39).text, "CODE39W");
}

TEST_F(CommandPicture, RejectedInputWritesNoFile) {
  { std::ofstream(File("kept.png")) << "older"; }
  // The X makes the input invalid for EAN-13. The command has to find that out before it opens the
  // output, or the older file would already be emptied. The second run checks that no new file
  // appears either.
  const Outcome outcome = Run({"-s", "EAN_13", "-d", "59012341234X", "-o", File("kept.png")});
  EXPECT_EQ(outcome.status, 1);
  std::ifstream kept(File("kept.png"));
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "older");
  EXPECT_EQ(Run({"-s", "EAN_13", "-d", "59012341234X", "-o", File("new.png")}).status, 1);
  EXPECT_FALSE(std::filesystem::exists(File("new.png")));
}

TEST_F(CommandPicture, FormatByOptionOrExtension) {
  // The extension .jpg names no format the command writes, which is a usage error (2) and not
  // rejected input (1). The same kind of unknown extension is accepted below once --format says
  // what to write.
  const Outcome unknown = Run({"-s", "CODE39", "-d", "A", "-o", File("picture.jpg")});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("--format"), std::string::npos) << unknown.err;
  EXPECT_FALSE(std::filesystem::exists(File("picture.jpg")));
  ASSERT_EQ(Run({"-s", "CODE39", "-d", "A", "-o", File("picture.img"), "--format", "png"}).status, 0);
  EXPECT_GT(platform::ReadPng(File("picture.img")).width, 0);
}

TEST_F(CommandPicture, CopyWithoutADisplayFailsClearly) {
  // The second list names the display variables to take out of the command's environment, so the
  // result does not depend on whether the tests run on a desktop.
  const Outcome outcome = Run({"-s", "CODE39", "-d", "A", "--copy"}, {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("no desktop clipboard"), std::string::npos) << outcome.err;
}

} // namespace
} // namespace quorvel
