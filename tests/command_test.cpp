// The quorvel command as a user runs it: exit statuses, the dump, and saved stores.
#include "support/command_runner.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using CommandResult = quorvel::testing::CommandRun;
using quorvel::testing::RunQuorvel;

// A macro and not a function, because GTEST_SKIP returns from the function it stands in. It has to
// be used in the test body itself to end the test.
#define REQUIRE_COMMAND()                                                                                    \
  if (!quorvel::testing::kHaveCommand) GTEST_SKIP() << "the quorvel command is not built"

using Json = nlohmann::json;

TEST(Command, DumpReportsWhatTheBuildDerived) {
  REQUIRE_COMMAND();
  // Code 39 is dumped with its check character on. The values of C, O, D, E, 3 and 9 are 12, 24,
  // 13, 14, 3 and 9; their sum 75 leaves 32 when divided by 43, which is W. The 143 modules are
  // nine characters of 15, with start, check and stop counted in, and eight gaps of one.
  const CommandResult r = RunQuorvel({"-s", "CODE39", "-d", "CODE39", "--dump"});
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
  // 16777215 is 0xFFFFFF, white.
  EXPECT_EQ(dump["Properties"]["BackColor"], 16777215);
  EXPECT_EQ(dump["Properties"]["Font"]["Name"], "Arial");
  EXPECT_FALSE(dump["Properties"].contains("PrinterObj")); // not readable
  for (const char* key : {"ISBNOutput", "UpcEanCountry", "DisplayText", "PrinterBarcodeWidth", "Width",
                          "Height", "LastValidStyle"})
    EXPECT_TRUE(dump.contains(key)) << key;
}

TEST(Command, SettingsApplyInOrderAndConvertTheirValues) {
  REQUIRE_COMMAND();
  // The check code is turned off before the style is chosen and has to stay off: the output ends
  // after the six digits given. The names of styles and properties are written in lower case here
  // to show that case does not matter.
  const CommandResult r = RunQuorvel({"--set", "UseCheckCode=false", "-s", "qv_pzn", "-d", "123456", "--set",
                                      "BarsColor=#FF0000", "--set", "textalignment=Center", "--dump"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json dump = Json::parse(r.out);
  EXPECT_EQ(dump["BarCodeOutput"], "PZN - 123456");
  // The argument is written red first, but the control keeps red in the lowest byte, so #FF0000
  // becomes 255.
  EXPECT_EQ(dump["Properties"]["BarsColor"], 255);
  EXPECT_EQ(dump["Properties"]["TextAlignment"], 2);

  // The style is given by its number here, and the input comes from --demo, as there is no -d.
  const CommandResult demo = RunQuorvel({"-s", "29", "--demo", "--dump"});
  ASSERT_EQ(demo.status, 0) << demo.err;
  EXPECT_EQ(Json::parse(demo.out)["BarCodeInput"], "123456");
}

TEST(Command, ExitStatusesTellRejectedInputFromUsageErrors) {
  REQUIRE_COMMAND();
  const CommandResult rejected = RunQuorvel({"-s", "CODE39", "-d", "code39"});
  EXPECT_EQ(rejected.status, 1);
  EXPECT_NE(rejected.err.find("Code 39"), std::string::npos) << rejected.err;
  EXPECT_NE(rejected.err.find("code39"), std::string::npos) << rejected.err;
  // The whole message is one line, so exactly one line break is expected.
  EXPECT_EQ(std::count(rejected.err.begin(), rejected.err.end(), '\n'), 1);

  struct Row {
    std::vector<std::string> args;
    const char* message;
  };
  // Each of these has to end with status 2, name the cause on the error output and leave the
  // standard output empty. The last row asks for a dump as well, which shows that writing the
  // picture has to succeed before anything is dumped.
  const Row usage[] = {
      {{"--frobnicate"}, "frobnicate"},
      {{"--set", "Colour=1"}, "BarsColor"}, // the message lists the known properties
      {{"--set", "UseCheckCode=maybe"}, "maybe"},
      {{"-s", "CODE40"}, "CODE40"},
      {{"--set", "PrinterScaleMode=6"}, "printer object"},
      {{"--load", "/nonexistent/form.json"}, "form.json"},
      {{"-s", "CODE39", "-d", "A", "-o", "/nonexistent/x.png", "--dump"}, "x.png"}, // no dump of a failure
  };
  for (const Row& row : usage) {
    SCOPED_TRACE(row.args.front() + " " + row.args.back());
    const CommandResult r = RunQuorvel(row.args);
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
  const CommandResult saved = RunQuorvel({"-s", "Code39Ext", "-d", "Ab-1", "--set", "BorderLeft=40", "--set",
                                          "WideNarrowRatio=2", "--save", store, "--dump"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  const CommandResult loaded = RunQuorvel({"--load", store, "--dump"});
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  // The second run gets nothing but the store, so whatever the dump shows has to come from it.
  // Parsed values are compared, so spacing and the order of keys in the text do not matter.
  EXPECT_EQ(Json::parse(saved.out), Json::parse(loaded.out));

  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the command reads it. A lone brace is JSON that breaks off, which has to be reported
  // with the name of the file.
  std::ofstream(dir / "broken.json") << "{";
  const CommandResult broken = RunQuorvel({"--load", (dir / "broken.json").string()});
  EXPECT_EQ(broken.status, 2);
  EXPECT_NE(broken.err.find("broken.json"), std::string::npos) << broken.err;
  std::filesystem::remove_all(dir);
}

TEST(Command, ListsTheStylesFromTheRegistry) {
  REQUIRE_COMMAND();
  const CommandResult r = RunQuorvel({"--list-styles"});
  ASSERT_EQ(r.status, 0);
  // One line for each style and no heading, so adding or removing a style changes this number.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 36);
  EXPECT_NE(r.out.find("14  qv_EAN_13"), std::string::npos) << r.out;
}

} // namespace
