// The command's picture output: PNG files of the control's picture, the screen's resolution, the
// control's extent and the clipboard.
#include "platform/png.h"
#include "support/reader.h"

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quorvel {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

#ifdef QUORVEL_COMMAND
constexpr bool kHaveCommand = true;
constexpr const char* kCommand = QUORVEL_COMMAND;
#else
constexpr bool kHaveCommand = false;
constexpr const char* kCommand = "";
#endif

class CommandPicture : public ::testing::Test {
protected:
  void SetUp() override {
    if (!kHaveCommand) GTEST_SKIP() << "the quorvel command is not built";
    folder_ = std::filesystem::temp_directory_path() / ("quorvel-picture-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // Output goes to files, so that a full pipe never stalls the command.
  Outcome Run(std::vector<std::string> args, std::vector<std::string> unset = {}) {
    args.insert(args.begin(), kCommand);
    std::vector<char*> argv;
    for (auto& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
      const std::string variable = *v;
      bool dropped = false;
      for (const std::string& name : unset)
        dropped = dropped || variable.rfind(name + "=", 0) == 0;
      if (!dropped) variables.push_back(variable);
    }
    std::vector<char*> envp;
    for (auto& variable : variables)
      envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string out_path = (folder_ / "stdout").string(), err_path = (folder_ / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    Outcome outcome;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    const auto slurp = [](const std::string& path) {
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    };
    outcome.out = slurp(out_path);
    outcome.err = slurp(err_path);
    return outcome;
  }

  std::string File(const char* name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_;
};

TEST_F(CommandPicture, WritesTheControlsPictureAsPng) {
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
    SCOPED_TRACE(row.args[1] + " " + row.args[3]);
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"-o", File("picture.png"), "--dump"});
    const Outcome outcome = Run(args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto dump = nlohmann::json::parse(outcome.out);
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
    EXPECT_EQ(picture.width, 143 * 2 + 30);
    EXPECT_EQ(picture.height, 50);
  }
  // Without auto-size the control keeps the extent asked for and the bars span it.
  const Outcome stretched = Run({"-s", "CODE39", "-d", "CODE39", "--set", "AutoSize=2", "--width", "600",
                                 "--height", "160", "-o", File("stretched.png")});
  ASSERT_EQ(stretched.status, 0) << stretched.err;
  const platform::Image picture = platform::ReadPng(File("stretched.png"));
  EXPECT_EQ(picture.width, 600);
  EXPECT_EQ(picture.height, 160);
  EXPECT_EQ(testing::Read(picture, testing::Symbology::Code39).text, "CODE39W");
}

TEST_F(CommandPicture, RejectedInputWritesNoFile) {
  { std::ofstream(File("kept.png")) << "older"; }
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
  const Outcome unknown = Run({"-s", "CODE39", "-d", "A", "-o", File("picture.jpg")});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("--format png"), std::string::npos) << unknown.err;
  EXPECT_FALSE(std::filesystem::exists(File("picture.jpg")));
  ASSERT_EQ(Run({"-s", "CODE39", "-d", "A", "-o", File("picture.img"), "--format", "png"}).status, 0);
  EXPECT_GT(platform::ReadPng(File("picture.img")).width, 0);
}

TEST_F(CommandPicture, CopyWithoutADisplayFailsClearly) {
  const Outcome outcome = Run({"-s", "CODE39", "-d", "A", "--copy"}, {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("no desktop clipboard"), std::string::npos) << outcome.err;
}

} // namespace
} // namespace quorvel
