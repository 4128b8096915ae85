// The checks every door makes alike: the facade, the C API and the command refuse the same values
// in the same words and leave the property as it was; prints off the page or beyond the limits
// and pictures beyond the picture limit are refused in every format.
#include "api/quorvel.h"
#include "control/barcode.h"
#include "control/properties.h"
#include "headless/json_store.h"
#include "headless/png.h"
#include "support/command_runner.h"
#include "support/control_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <quorvel/quorvel.h>
#include <string>
#include <unistd.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// A property and a value as typed text, the form in which all three doors receive them.
struct BadSetting {
  const char* property;
  const char* value;
};

// What the command has always refused, and each door now refuses alike.
constexpr BadSetting kBadSettings[] = {
    {"AutoSize", "77"},
    {"IncludeText", "77"},
    {"IncludeText", "3"},
    {"Orientation", "45"},
    {"Orientation", "-1"},
    {"Orientation", "-0"},
    {"Orientation", "2147483647"},
    {"BarCodeStyle", "99"},
    {"Code11CheckCharacters", "1000"},
    {"WideNarrowRatio", "4"},
    {"PrinterScaleMode", "1"},
    {"PrinterLineWidth", "-1"},
    {"PrinterLineWidth", "0"},
    {"PrinterLineWidth", "nan"},
    {"PrinterBarcodeHeight", "inf"},
};

// Returns the words of the facade's refusal. If the value is accepted, the returned text does not
// begin with the property's name, so the caller's starts_with check fails and prints it.
std::string FacadeRefusal(Symbol& symbol, const BadSetting& row) {
  try {
    symbol.Set(row.property, row.value);
  } catch (const Error& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(Doors, EveryDoorRefusesTheSameValuesInTheSameWords) {
  for (const BadSetting& row : kBadSettings) {
    SCOPED_TRACE(std::string(row.property) + "=" + row.value);
    // A new symbol for each row, so that a value wrongly accepted in one row cannot affect the
    // next.
    Symbol symbol("Code 128", "ABC");
    const std::string before = symbol.Get(row.property);
    // The facade's words are the reference: the C API must repeat them exactly, and the command
    // must contain them somewhere in its error output.
    const std::string words = FacadeRefusal(symbol, row);
    EXPECT_TRUE(words.starts_with(row.property)) << words;
    EXPECT_EQ(symbol.Get(row.property), before);

    quorvel_symbol* c = quorvel_symbol_new("Code 128", "ABC");
    EXPECT_EQ(quorvel_symbol_set(c, row.property, row.value), QUORVEL_ERROR);
    // Read straight after the failing call, before another C call is made.
    EXPECT_EQ(quorvel_last_error(), words);
    EXPECT_EQ(quorvel_symbol_get(c, row.property), before);
    quorvel_symbol_free(c);

    // Without the command built, the facade and the C API are still checked for every row.
    if (!testing::kHaveCommand) continue;
    const testing::CommandRun run = testing::RunQuorvel(
        {"-s", "CODE128", "-d", "ABC", "--set", std::string(row.property) + "=" + row.value});
    // The command exits with status 2 for a refused setting.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(words), std::string::npos) << run.err;
  }
}

TEST(Doors, ConstantsAndLengthsWithinTheirRangesPass) {
  Symbol symbol("Code 128", "ABC");
  for (const auto& [property, value] :
       std::initializer_list<std::pair<const char*, const char*>>{{"Orientation", "qv_270"},
                                                                  {"Orientation", "2"},
                                                                  {"IncludeText", "0"},
                                                                  {"AutoSize", "qv_NoAutoSize"},
                                                                  {"PrinterLineWidth", "0.02"},
                                                                  {"BarCodeStyle", "4"},
                                                                  {"WideNarrowRatio", "2"}}) {
    SCOPED_TRACE(property);
    EXPECT_NO_THROW(symbol.Set(property, value));
  }
  // The write of "2" came after qv_270 and replaced it. Reading gives the constant's name even
  // though a number was written.
  EXPECT_EQ(symbol.Get("Orientation"), "qv_90");
  // The derived outputs take any write and ignore it, as before.
  EXPECT_NO_THROW(symbol.Set("ValidInput", "false"));
  // The symbol is still valid, so the "false" written to ValidInput had no effect.
  EXPECT_TRUE(symbol.Valid());
}

// The control's own setter keeps what a host writes through it; a store holding such a value
// loads it as it is, and the command says so naming the key.
TEST(Doors, AStoreValueOutsideItsConstantsLoadsWithAWarningNamingTheKey) {
  testing::ControlFixture f;
  // These writes go straight to the control's setters, which skip the range check the doors make.
  f.control->SetIncludeText(77);
  f.control->SetOrientation(45);
  EXPECT_EQ(f.control->IncludeText(), 77);
  const std::vector<std::string> notes = ValuesOutsideTheirConstants(*f.control);
  // Stops the test here if the count is wrong, because the next lines index both notes.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_TRUE(notes[0].starts_with("IncludeText holds 77")) << notes[0];
  EXPECT_TRUE(notes[1].starts_with("Orientation holds 45")) << notes[1];

  if (!testing::kHaveCommand) return;
  // The process id keeps test processes that run at the same time from sharing one file.
  const fs::path store = fs::temp_directory_path() / ("doors-" + std::to_string(getpid()) + ".json");
  platform::JsonPropertyStore saved;
  f.control->WriteProperties(saved);
  saved.Save(store);
  const testing::CommandRun run = testing::RunQuorvel({"--load", store.string(), "--dump"});
  fs::remove(store);
  // Values outside their constants are only warned about; the load itself succeeds.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: " + store.string() + ": IncludeText holds 77"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Orientation holds 45"), std::string::npos) << run.err;
}

// Settings that must be refused, with a fragment of the message expected from both the facade and
// the C API.
struct BadPrint {
  const char* what;
  PrintSettings settings;
  const char* words;
};

TEST(Doors, PrintsTheCommandRefusesAreRefusedByTheFacadeAndC) {
  // Fields not named keep their defaults, so a row departs from a printable page only in what it
  // names. In the third row "ABC" has 68 modules (five characters of 11 and a stop of 13), so at 1
  // mm each the bars would run from 200 to 268 mm.
  const BadPrint rows[] = {
      {"at (-5,-5)", {.x_mm = -5, .y_mm = -5}, "the position must be"},
      {"module 1e30", {.module_mm = 1e30}, "the module must be"},
      {"off the page", {.x_mm = 200, .module_mm = 1}, "does not lie wholly on the page"},
      {"taller than the page", {.height_mm = 1000}, "does not lie wholly on the page"},
  };
  const fs::path page = fs::temp_directory_path() / ("doors-" + std::to_string(getpid()) + ".pdf");
  for (const BadPrint& row : rows) {
    SCOPED_TRACE(row.what);
    Symbol symbol("Code 128", "ABC");
    try {
      symbol.Print(page, row.settings);
      ADD_FAILURE() << "printed";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(row.words), std::string::npos) << e.what();
    }
    // The refusal must come before the file is created, so nothing is left behind.
    EXPECT_FALSE(fs::exists(page));

    quorvel_symbol* c = quorvel_symbol_new("Code 128", "ABC");
    // Starts from the defaults and then copies the four fields the rows vary; the rest must hold
    // usable values for the intended check to be the one that refuses.
    quorvel_print_settings settings = quorvel_print_defaults();
    settings.x_mm = row.settings.x_mm, settings.y_mm = row.settings.y_mm;
    settings.module_mm = row.settings.module_mm, settings.height_mm = row.settings.height_mm;
    EXPECT_EQ(quorvel_symbol_print(c, page.c_str(), &settings), QUORVEL_ERROR);
    EXPECT_NE(std::string(quorvel_last_error()).find(row.words), std::string::npos) << quorvel_last_error();
    EXPECT_FALSE(fs::exists(page));
    quorvel_symbol_free(c);
  }
  // The same symbol and path print with default settings, so the refusals above come from the
  // settings alone.
  Symbol fits("Code 128", "ABC");
  EXPECT_TRUE(fits.Print(page));
  fs::remove(page);
}

TEST(Doors, APictureBeyondTheLimitIsRefusedInEveryFormat) {
  // 30,000 characters at two pixels a module: 660,100 pixels wide.
  Symbol symbol("Code 128", std::string(30000, 'A'));
  // The input itself is accepted, so only the size can be refused. Start, data and check are
  // 30,002 characters of 11 modules, the stop has 13: 330,035 modules, or 660,070 pixels, plus two
  // borders of 15.
  ASSERT_TRUE(symbol.Valid());
  for (const std::string& format : Symbol::PictureFormats()) {
    SCOPED_TRACE(format);
    try {
      symbol.Picture(format);
      ADD_FAILURE() << "a picture was made";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("larger than allowed"), std::string::npos) << e.what();
    }
  }
}

TEST(Doors, ResizeTakesOnlyExtentsWithinThePictureLimit) {
  Symbol symbol("Code 128", "ABC");
  // With automatic sizing off, the symbol keeps the extent given to Resize, which the last check
  // relies on.
  symbol.Set("AutoSize", "qv_NoAutoSize");
  // The limit concerns the product as well as the sides: 5000 x 5000 is 25,000,000 pixels, against
  // 16,777,216 for the accepted 4096 x 4096. The third pair's product does not fit 32 bits; cut to
  // them it would be -268,435,456 and slip under an upper bound.
  const std::pair<int, int> bad[] = {
      {0, 10}, {10, -1}, {1684353330, 939524096}, {100, 2000000000}, {5000, 5000}};
  for (const auto& [width, height] : bad) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    EXPECT_THROW(symbol.Resize(width, height), Error);
    // This symbol keeps its default AutoSize, and the extents are refused all the same.
    quorvel_symbol* c = quorvel_symbol_new("Code 128", "ABC");
    EXPECT_EQ(quorvel_symbol_resize(c, width, height), QUORVEL_ERROR);
    quorvel_symbol_free(c);
  }
  symbol.Resize(4096, 4096);
  const platform::Image picture = platform::DecodePng(symbol.Picture());
  EXPECT_EQ(std::pair(picture.width, picture.height), std::pair(4096, 4096));
}

// Two builds of one symbol give the same document bytes: no creation date, or SOURCE_DATE_EPOCH's.
TEST(Documents, CarryNoCreationDateUnlessSourceDateEpochGivesOne) {
  Symbol symbol("Code 39", "ABC");
  const auto text = [](const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
  };
  // Each row fills either the picture format or the page format, and make picks the call by which
  // one is filled.
  const std::string kinds[][2] = {{"pdf", ""}, {"eps", ""}, {"", "pdf"}, {"", "ps"}};
  for (const auto& [picture, page] : kinds) {
    SCOPED_TRACE(picture + page);
    // Builds the document anew on each call, so it sees the environment as it is at that moment.
    const auto make = [&] {
      return text(picture.empty() ? symbol.PrintBytes(page) : symbol.Picture(picture));
    };
    ::unsetenv("SOURCE_DATE_EPOCH");
    // The variable is removed first because the environment running the test may already have set
    // it.
    const std::string bytes = make();
    EXPECT_EQ(bytes.find("CreationDate"), std::string::npos);
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    const std::string dated = make();
    ::unsetenv("SOURCE_DATE_EPOCH");
    // The value counts seconds since the Unix epoch and is written in UTC: PDF uses the D: form,
    // PostScript a %%CreationDate line.
    EXPECT_TRUE(dated.find("(D:20231114221320Z)") != std::string::npos ||
                dated.find("%%CreationDate: Tue Nov 14 22:13:20 2023\n") != std::string::npos);
    if (picture == "pdf" || page == "pdf") {
      // A PDF's cross-reference table stores byte positions, so the date must not lengthen the
      // file. PostScript has no such table and is not held to this.
      EXPECT_EQ(bytes.size(), dated.size()); // the cross-reference offsets hold
    }
  }
}

} // namespace
} // namespace quorvel
