/*
 * Checks which property stores and property values are accepted, and what survives when one is
 * refused. Most tests write JSON into a temporary folder, load it into a JsonPropertyStore and
 * hand that to a control's ReadProperties; others go the opposite way through WriteProperties and
 * Save. A refusal must arrive as an Error whose text leads to the cause, and must leave the old
 * file or the old property values in place. The last test skips the store and writes properties
 * directly, by name, by setter and from text.
 */
#include "control/properties.h"
#include "core/state.h"
#include "headless/json_store.h"
#include "platform/error.h"
#include "support/control_fixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::ControlFixture;

// A private directory that lives as long as the object, so each test has its own files and they go
// away even when an assertion returns early.
class Folder {
public:
  Folder() {
    // mkdtemp replaces the six X's in place with a unique suffix, so it needs a writable string
    // that it can change.
    std::string pattern = (fs::temp_directory_path() / "quorvel-store-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path_); }
  // Binary mode keeps bytes such as NUL and 0xFF as given. The stream is a temporary: it is
  // flushed and closed at the end of its statement, before the caller gets the path to load.
  fs::path Put(const std::string& name, const std::string& content) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
    return path_ / name;
  }
  // Only builds the path; nothing is created, so it also serves for files that Save or mkfifo will
  // make.
  fs::path operator/(const std::string& name) const { return path_ / name; }

private:
  fs::path path_;
};

// Wraps the properties in the version 1 envelope. The text goes in unchecked, which lets rows
// insert malformed or duplicate entries.
std::string Store(const std::string& properties) {
  return R"({"quorvel-properties": 1, "properties": {)" + properties + "}}";
}

// The value is pasted in as raw JSON, so text must bring its own quotes: value 600 of type int32
// for BorderLeft gives "BorderLeft": {"type": "int32", "value": 600}.
std::string Entry(const std::string& key, const std::string& type, const std::string& value) {
  return "\"" + key + R"(": {"type": ")" + type + R"(", "value": )" + value + "}";
}

TEST(StoreLimits, BadStoresGiveTheStoresErrorNamingFileAndKey) {
  struct Row {
    const char* name;
    std::string content;
    // Where a key is given, the message must contain it in double quotes.
    const char* key; // "" where the fault is the file's
    const char* says;
  };
  // 100000 levels, deep enough that a parser recursing without a limit could exhaust the stack
  // instead of reporting an error.
  const std::string nested = std::string(100000, '[') + std::string(100000, ']');
  // The truncated row is cut at 50 characters, inside the key's name, so no key can be expected in
  // its message. The binary row passes its length of 16 explicitly, because the bytes contain NULs
  // at which a plain literal would end.
  const Row rows[] = {
      {"malformed", "{ not json", "", "invalid JSON"},
      {"empty", "", "", "invalid JSON"},
      {"truncated", Store(Entry("BorderLeft", "int32", "600")).substr(0, 50), "", "invalid JSON"},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "", "invalid JSON"},
      {"not UTF-8", Store(Entry("BarCodeInput", "text", "\"\xff\xfe\"")), "BarCodeInput", "invalid JSON"},
      {"too large", Store(Entry("BarCodeInput", "text", '"' + std::string(2 << 20, 'A') + '"')), "",
       "larger than"},
      {"nested", Store("\"X\": " + nested), "X", "nested deeper"},
      {"number beyond a double", Store(Entry("PrinterLineWidth", "float", "1e400")), "PrinterLineWidth",
       "overflow"},
      {"float beyond a float", Store(Entry("PrinterLineWidth", "float", "1e300")), "PrinterLineWidth",
       "32-bit float"},
      {"int32 from a huge float", Store(Entry("BorderTop", "int32", "1e300")), "BorderTop", "32-bit integer"},
      {"int32 from a fraction", Store(Entry("AutoSize", "int32", "1.5")), "AutoSize", "32-bit integer"},
      {"int16 that would wrap", Store(Entry("BarCodeStyle", "int16", "100000")), "BarCodeStyle",
       "16-bit integer"},
      {"NaN as JSON null", Store(Entry("PrinterLineWidth", "float", "null")), "PrinterLineWidth",
       "32-bit float"},
      {"NaN", Store(Entry("PrinterLineWidth", "float", "\"NaN\"")), "PrinterLineWidth", "finite"},
      {"infinite", Store(Entry("PrinterBarcodeHeight", "double", "\"-Infinity\"")), "PrinterBarcodeHeight",
       "finite"},
      {"negative border", Store(Entry("BorderLeft", "int32", "-2000000000")), "BorderLeft", "-32768"},
      {"font of infinite size", Store(Entry("Font", "font", R"({"name": "Arial", "size": "Infinity"})")),
       "Font", "finite"},
      {"font of a text size", Store(Entry("Font", "font", R"({"name": "Arial", "size": "big"})")), "Font",
       "32-bit float"},
      {"font flag of a number", Store(Entry("Font", "font", R"({"name": "Arial", "size": 9, "italic": 1})")),
       "Font", "boolean"},
      {"wrong type", Store(Entry("UseCheckCode", "bool", "1")), "UseCheckCode", "boolean"},
      {"unknown type", Store(Entry("UseCheckCode", "quaternion", "1")), "UseCheckCode", "unknown type"},
      {"a later version", R"({"quorvel-properties": 2, "properties": {}})", "", "unknown version 2"},
      {"a negative version", R"({"quorvel-properties": -1, "properties": {}})", "", "unknown version -1"},
      {"a real version", R"({"quorvel-properties": 1.0, "properties": {}})", "", "unknown version 1.0"},
      {"a text version", R"({"quorvel-properties": "1", "properties": {}})", "", "unknown version"},
      {"a key twice", Store(Entry("BarCodeStyle", "int32", "4") + ", " + Entry("BarCodeStyle", "int32", "8")),
       "BarCodeStyle", "given twice"},
      {"the properties twice", R"({"quorvel-properties": 1, "properties": {}, "properties": {}})",
       "properties", "given twice"},
      {"an integer for text", Store(Entry("BarCodeInput", "int32", "12")), "BarCodeInput",
       "where the store keeps text"},
      {"a real for the style", Store(Entry("BarCodeStyle", "double", "4.5")), "BarCodeStyle",
       "where the store keeps an integer"},
      {"none for a boolean", Store("\"UseCheckCode\": {\"type\": \"none\"}"), "UseCheckCode",
       "where the store keeps a boolean"},
  };
  Folder folder;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = std::string(row.name) + ".json";
    const fs::path path = folder.Put(file, row.content);
    try {
      // Loading and reading share one try block: a row passes whichever of the two steps refuses
      // it, as long as the Error carries the file and the key.
      auto store = platform::JsonPropertyStore::Load(path);
      ControlFixture f(false);
      f.control->ReadProperties(store);
      FAIL() << "loaded";
    } catch (const Error& e) {
      const std::string message = e.what();
      // The path is required even if the fault only shows in ReadProperties, so the store has to
      // remember which file it came from.
      EXPECT_NE(message.find(path.string()), std::string::npos) << message;
      EXPECT_NE(message.find(row.says), std::string::npos) << message;
      if (*row.key) {
        EXPECT_NE(message.find('"' + std::string(row.key) + '"'), std::string::npos) << message;
      }
      // Guards against echoing the input: some rows hold megabytes of text or 100000 brackets.
      EXPECT_LT(message.size(), 400u) << "the message quotes too much";
    }
  }
}

TEST(StoreLimits, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  Folder folder;
  // Nobody writes into the FIFO: a loader that opened it for reading in the usual way would wait.
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  // Three kinds of path that open but are no files: a pipe without a writer, a device that never
  // reaches its end, and a directory.
  for (const fs::path& path : {folder / "fifo", fs::path("/dev/zero"), folder / "."}) {
    SCOPED_TRACE(path.string());
    try {
      platform::JsonPropertyStore::Load(path);
      // Records the failure without leaving the test, so the remaining paths are still tried.
      ADD_FAILURE() << "loaded";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
  }
}

TEST(StoreLimits, ASaveThatLoadWouldRefuseIsRefusedAndKeepsTheOldFile) {
  Folder folder;
  ControlFixture f;
  f.control->SetBarCodeInput(u"OLD");
  platform::JsonPropertyStore old_store;
  f.control->WriteProperties(old_store);
  old_store.Save(folder / "form.json");
  // Save writes the JSON followed by one newline, so this is the exact content the file must still
  // have after the refused save.
  const std::string old_text = old_store.ToJson() + '\n';

  // Each control character is a six-byte escape, and input and output are both kept.
  f.control->SetBarCodeStyle(qv_Code128);
  // 90000 characters * 6 bytes * 2 copies = 1080000 bytes, just over the limit of 1048576.
  f.control->SetBarCodeInput(std::u16string(90000, u'\x01'));
  platform::JsonPropertyStore store;
  f.control->WriteProperties(store);
  try {
    // Aims at the file that already exists: a Save that truncated it before checking the size
    // would lose the old content.
    store.Save(folder / "form.json");
    ADD_FAILURE() << "saved";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("more than the 1048576 bytes"), std::string::npos) << e.what();
  }
  std::ifstream in(folder / "form.json", std::ios::binary);
  // Compared byte for byte, so a partly written file would fail too.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old_text);

  // What does save, loads.
  f.control->SetBarCodeInput(std::u16string(80000, u'\x01'));
  // The other side of the limit: 80000 * 6 * 2 = 960000 bytes leaves room for the remaining
  // properties.
  platform::JsonPropertyStore fits;
  f.control->WriteProperties(fits);
  fits.Save(folder / "form.json");
  auto loaded = platform::JsonPropertyStore::Load(folder / "form.json");
  // A second control reads the file, so the length can only have come from the store.
  ControlFixture g(false);
  g.control->ReadProperties(loaded);
  EXPECT_EQ(g.control->BarCodeInput().size(), 80000u);
}

TEST(StoreLimits, BordersFromAStoreMeetTheLimitOfTheirPropertyWrite) {
  Folder folder;
  const fs::path path = folder.Put("borders.json", Store(Entry("BorderLeft", "int32", "245000") + ", " +
                                                         Entry("BorderTop", "int32", "-75")));
  auto store = platform::JsonPropertyStore::Load(path);
  ControlFixture f(false);
  f.control->ReadProperties(store);
  // The store holds twips and the property gives pixels. 245000 / 15 is about 16333 pixels, beyond
  // the limit, and becomes 50, kept in the state as 50 * 15 = 750 twips.
  EXPECT_EQ(f.control->BorderLeft(), 50); // as SetBorderLeft(245000 / 15) makes it
  EXPECT_EQ(f.control->State().BorderLeft, 750);
  EXPECT_EQ(f.control->State().BorderTop, -75); // negative borders pass
}

// JSON has no number for these values, yet Save and Load must carry them. Load accepts them here,
// although the control refuses them for its own properties.
TEST(StoreLimits, NaNAndInfinityReadBackAsTheyWereWritten) {
  Folder folder;
  platform::JsonPropertyStore store;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  store.WriteProperty(u"A", nan, 0.0);
  store.WriteProperty(u"B", -infinity, 0.0);
  store.WriteProperty(u"C",
                      std::make_shared<platform::Font>(u"Arial", std::numeric_limits<float>::infinity()),
                      std::monostate{});
  store.Save(folder / "odd.json");
  auto loaded = platform::JsonPropertyStore::Load(folder / "odd.json");
  // NaN never equals itself, hence isnan. std::get throws if the value came back as another
  // alternative, so the type is checked as well.
  EXPECT_TRUE(std::isnan(std::get<float>(loaded.ReadProperty(u"A", 0.0))));
  EXPECT_EQ(std::get<double>(loaded.ReadProperty(u"B", 0.0)), -infinity);
  EXPECT_TRUE(std::isinf(std::get<platform::FontRef>(loaded.ReadProperty(u"C", std::monostate{}))->Size()));
}

TEST(StoreLimits, AStoreOfTheFirstFormatStillLoads) {
  // As the first release of the store wrote it.
  const std::string first = R"({
  "quorvel-properties": 1,
  "properties": {
    "PrinterLineWidth": {"type": "float", "value": 0.032999999821186066},
    "BarCodeStyle": {"type": "int32", "value": 14},
    "UseCheckCode": {"type": "bool", "value": true},
    "BarCodeInput": {"type": "text", "value": "400638133393"},
    "Font": {"type": "font", "value": {"name": "Liberation Serif", "size": 11.25, "weight": 700,
             "italic": false, "underline": false, "strikethrough": false}},
    "BarsColor": {"type": "int32", "value": 5649426},
    "BorderLeft": {"type": "int32", "value": 600},
    "BorderTop": {"type": "int16", "value": 30},
    "Orientation": {"type": "int32", "value": 2},
    "PrinterObj": {"type": "none"}
  }
})";
  Folder folder;
  auto store = platform::JsonPropertyStore::Load(folder.Put("first.json", first));
  ControlFixture f(false);
  f.control->ReadProperties(store);
  const BarCode& c = *f.control;
  // Exact comparison works because the long decimal in the file is the float 0.033 written out as
  // a double, and narrowing it gives the same float back.
  EXPECT_EQ(c.PrinterLineWidth(), 0.033f);
  EXPECT_EQ(c.BarCodeStyle(), qv_EAN_13);
  EXPECT_EQ(c.BarCodeInput(), u"400638133393");
  EXPECT_EQ(c.Font()->Name(), u"Liberation Serif");
  EXPECT_EQ(c.Font()->Size(), 11.25f);
  EXPECT_TRUE(c.Font()->Bold());
  EXPECT_EQ(c.BarsColor(), 5649426);
  // 600 twips at 15 to the pixel are 40 pixels; the 30 below, stored as int16, are 2.
  EXPECT_EQ(c.BorderLeft(), 40);
  EXPECT_EQ(c.BorderTop(), 2);
  EXPECT_EQ(c.Orientation(), qv_90);
}

TEST(PropertyWrites, NaNAndInfinityAreRefusedAndChangeNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Row {
    const char* property;
    PropertyValue value;
  };
  const Row rows[] = {
      {"PrinterLineWidth", nan},
      {"PrinterLineWidth", infinity},
      {"PrinterLineWidth", 1e300}, // beyond a float
      {"PrinterBarcodeHeight", -infinity},
      {"BorderLeft", nan},
      {"BorderRight", infinity},
      {"BorderTop", -infinity},
      {"BorderBottom", -1e300},
      {"Font", std::make_shared<platform::Font>(u"Arial", static_cast<float>(nan))},
      {"PrinterFont", std::make_shared<platform::Font>(u"Arial", static_cast<float>(infinity))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.property);
    ControlFixture f;
    // Must be a copy: a reference would follow the control, and the comparisons below would
    // compare the state with itself.
    const ControlState before = f.control->State();
    // Kept as a number, since a held font object would show a size changed in place.
    const float font_size = f.control->Font()->Size();
    try {
      WritePropertyByName(*f.control, row.property, row.value);
      FAIL() << "written";
    } catch (const Error& e) {
      // Position 0 means that the message starts with the property's name, not merely that it
      // mentions it.
      EXPECT_EQ(std::string(e.what()).find(row.property), 0u) << e.what();
    }
    const ControlState& after = f.control->State();
    EXPECT_EQ(after.PrinterLineWidth, before.PrinterLineWidth);
    EXPECT_EQ(after.PrinterBarcodeHeight, before.PrinterBarcodeHeight);
    EXPECT_EQ(after.BorderLeft, before.BorderLeft);
    EXPECT_EQ(after.BorderRight, before.BorderRight);
    EXPECT_EQ(after.BorderTop, before.BorderTop);
    EXPECT_EQ(after.BorderBottom, before.BorderBottom);
    EXPECT_EQ(f.control->Font()->Size(), font_size);
    EXPECT_EQ(after.PrinterFont, before.PrinterFont);
  }
  // A length that a change of unit would take beyond a float stays as it was.
  ControlFixture f;
  f.control->SetPrinterObj(std::make_shared<testing::RecordingSurface>(15, 15));
  f.control->SetPrinterScaleMode(qv_Inches);
  // Still fits a float, whose largest value is about 3.4e38. In millimeters it would be 3e38 *
  // 25.4 = 7.62e39, which does not.
  f.control->SetPrinterLineWidth(3e38f);
  EXPECT_THROW(f.control->SetPrinterScaleMode(qv_Millimeters), Error);
  // Unit and length must stay together: a new unit with the old number would silently mean another
  // length.
  EXPECT_EQ(f.control->PrinterScaleMode(), qv_Inches);
  EXPECT_EQ(f.control->PrinterLineWidth(), 3e38f);

  // As text: a number the parser reads is still refused by the write; a font size must be one.
  for (const char* text : {"Arial,nan", "Arial,inf", "Arial,-3", "Arial,1e39"}) {
    SCOPED_TRACE(text);
    // The throw comes from parsing, before any control is involved. 1e39 is a valid double but too
    // large for a float font size, and -3 is finite but still no size.
    EXPECT_THROW(ParsePropertyValue(RequireProperty("Font"), text), Error);
  }
}

} // namespace
} // namespace quorvel
