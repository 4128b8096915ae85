// The quorvel command as a user runs it: exit statuses, the dump, and saved stores.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

#ifdef QUORVEL_COMMAND

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

CommandResult RunCommand(std::vector<std::string> args) {
  args.insert(args.begin(), QUORVEL_COMMAND);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Standard error goes to a file so that a full pipe can never stall the child.
  char err_path[] = "/tmp/quorvel-command-err-XXXXXX";
  const int err_fd = ::mkstemp(err_path);
  int out_pipe[2];
  if (err_fd < 0 || ::pipe(out_pipe) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  CommandResult result;
  result.out = ReadAll(out_pipe[0]);
  if (spawned == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::lseek(err_fd, 0, SEEK_SET);
  result.err = ReadAll(err_fd);
  ::unlink(err_path);
  return result;
}

#define REQUIRE_COMMAND() (void)0
#else
CommandResult RunCommand(std::vector<std::string>) { return {}; }
#define REQUIRE_COMMAND() GTEST_SKIP() << "the quorvel command is not built"
#endif

using Json = nlohmann::json;

TEST(Command, DumpReportsWhatTheBuildDerived) {
  REQUIRE_COMMAND();
  const CommandResult r = RunCommand({"-s", "CODE39", "-d", "CODE39", "--dump"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json dump = Json::parse(r.out);
  EXPECT_EQ(dump["BarCodeStyle"], 8);
  EXPECT_EQ(dump["StyleName"], "qv_Code39");
  EXPECT_EQ(dump["BarCodeOutput"], "CODE39W");
  EXPECT_EQ(dump["CheckCode"], "W");
  EXPECT_EQ(dump["Modules"].get<std::string>().size(), 143u);
  EXPECT_EQ(dump["ValidInput"], true);
  EXPECT_EQ(dump["LastValidInput"], "CODE39");
  EXPECT_EQ(dump["Properties"]["UseCheckCode"], true);
  EXPECT_EQ(dump["Properties"]["BackColor"], 16777215);
  EXPECT_EQ(dump["Properties"]["Font"]["Name"], "Arial");
  EXPECT_FALSE(dump["Properties"].contains("PrinterObj"));  // not readable
  for (const char* key : {"ISBNOutput", "UpcEanCountry", "DisplayText", "PrinterBarcodeWidth", "Width", "Height",
                          "LastValidStyle"})
    EXPECT_TRUE(dump.contains(key)) << key;
}

TEST(Command, SettingsApplyInOrderAndConvertTheirValues) {
  REQUIRE_COMMAND();
  const CommandResult r = RunCommand({"--set", "UseCheckCode=false", "-s", "qv_pzn", "-d", "123456", "--set",
                                      "BarsColor=#FF0000", "--set", "textalignment=Center", "--dump"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json dump = Json::parse(r.out);
  EXPECT_EQ(dump["BarCodeOutput"], "PZN - 123456");
  EXPECT_EQ(dump["Properties"]["BarsColor"], 255);
  EXPECT_EQ(dump["Properties"]["TextAlignment"], 2);

  const CommandResult demo = RunCommand({"-s", "29", "--demo", "--dump"});
  ASSERT_EQ(demo.status, 0) << demo.err;
  EXPECT_EQ(Json::parse(demo.out)["BarCodeInput"], "123456");
}

TEST(Command, ExitStatusesTellRejectedInputFromUsageErrors) {
  REQUIRE_COMMAND();
  const CommandResult rejected = RunCommand({"-s", "CODE39", "-d", "code39"});
  EXPECT_EQ(rejected.status, 1);
  EXPECT_NE(rejected.err.find("qv_Code39"), std::string::npos) << rejected.err;
  EXPECT_NE(rejected.err.find("code39"), std::string::npos) << rejected.err;
  EXPECT_EQ(std::count(rejected.err.begin(), rejected.err.end(), '\n'), 1);

  struct Row {
    std::vector<std::string> args;
    const char* message;
  };
  const Row usage[] = {
      {{"--frobnicate"}, "frobnicate"},
      {{"--set", "Colour=1"}, "BarsColor"},  // the message lists the known properties
      {{"--set", "UseCheckCode=maybe"}, "maybe"},
      {{"-s", "CODE40"}, "CODE40"},
      {{"--set", "PrinterScaleMode=6"}, "printer object"},
      {{"--load", "/nonexistent/form.json"}, "form.json"},
  };
  for (const Row& row : usage) {
    SCOPED_TRACE(row.args.front() + " " + row.args.back());
    const CommandResult r = RunCommand(row.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(Command, SavedStoreReloadsToTheSameState) {
  REQUIRE_COMMAND();
  const auto dir = std::filesystem::temp_directory_path() / ("quorvel-command-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string store = (dir / "form.json").string();
  const CommandResult saved = RunCommand({"-s", "Code39Ext", "-d", "Ab-1", "--set", "BorderLeft=40", "--set",
                                          "WideNarrowRatio=2", "--save", store, "--dump"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  const CommandResult loaded = RunCommand({"--load", store, "--dump"});
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(Json::parse(saved.out), Json::parse(loaded.out));

  std::ofstream(dir / "broken.json") << "{";
  const CommandResult broken = RunCommand({"--load", (dir / "broken.json").string()});
  EXPECT_EQ(broken.status, 2);
  EXPECT_NE(broken.err.find("broken.json"), std::string::npos) << broken.err;
  std::filesystem::remove_all(dir);
}

TEST(Command, ListsTheStylesFromTheRegistry) {
  REQUIRE_COMMAND();
  const CommandResult r = RunCommand({"--list-styles"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 36);
  EXPECT_NE(r.out.find("14  qv_EAN_13"), std::string::npos) << r.out;
}

}  // namespace
