/*
 * Checks how the control writes its properties to a store and reads them back: the keys and their
 * order, the types of values and defaults, and what is left after a fault. RecordingStore shows
 * the traffic itself and can plant answers, while JsonPropertyStore takes the same calls through
 * real files in a TempDir. Each control that is read into comes from a fixture made with false.
 * Reading goes key by key into the control, so the order of keys decides which fields an
 * interrupted read has already changed.
 */
#include "core/state.h"
#include "headless/json_store.h"
#include "platform/error.h"
#include "support/control_fixture.h"
#include "support/u16.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace quorvel {
namespace {

using testing::ControlFixture;

// Records what the control passes and answers reads with the default, or a planted value.
class RecordingStore : public platform::PropertyStore {
public:
  // The key is noted even when a planted value answers, so the read order is complete. A planted
  // value goes back as it is, of whatever type, for the control to convert or refuse.
  platform::StoredValue ReadProperty(std::u16string_view key, const platform::StoredValue& def) override {
    read_keys.push_back(platform::ToUtf8(key));
    if (const auto found = planted.find(platform::ToUtf8(key)); found != planted.end()) return found->second;
    return def;
  }
  void WriteProperty(std::u16string_view key, const platform::StoredValue& value,
                     const platform::StoredValue& def) override {
    // A repeated key would lengthen this list, while the maps would keep just its last value and
    // default.
    written_keys.push_back(platform::ToUtf8(key));
    written_defaults[platform::ToUtf8(key)] = def;
    written_values[platform::ToUtf8(key)] = value;
  }
  std::string Describe() const override { return "recording store"; }

  std::vector<std::string> read_keys, written_keys;
  std::map<std::string, platform::StoredValue> planted, written_defaults, written_values;
};

// The process id keeps test programs that run at once apart. Within one process the path is the
// same for each object, so only one may be alive at a time: its end removes the folder.
class TempDir {
public:
  TempDir() : path_(std::filesystem::temp_directory_path() / ("quorvel-test-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

TEST(Persistence, ReadsAndWritesTheKeysInTheirOrdersWithTheirDefaultTypes) {
  ControlFixture f;
  RecordingStore store;
  f.control->WriteProperties(store);
  ASSERT_EQ(store.written_keys.size(), 35u);
  // Place of a key in the order written; a key that was not written gives the size, one past the
  // last.
  const auto at = [&](const char* key) {
    return std::find(store.written_keys.begin(), store.written_keys.end(), key) - store.written_keys.begin();
  };
  // Writing takes ConvertUPCAtoE first, reading takes ConvertUPCEtoA first, at 18 and 19 below;
  // the two orders differ and both are pinned.
  EXPECT_LT(at("ConvertUPCAtoE"), at("ConvertUPCEtoA"));
  EXPECT_EQ(store.written_keys.front(), "PrinterScaleMode");
  // The key added later comes last, after the form's original last.
  EXPECT_EQ(store.written_keys[33], "Orientation");
  EXPECT_EQ(store.written_keys.back(), "GS1ElementStrings");
  // Defaults keep their own types: a 16-bit zero stays 16-bit, the float defaults are doubles.
  EXPECT_TRUE(std::holds_alternative<std::int16_t>(store.written_defaults["BarCodeStyle"]));
  EXPECT_TRUE(std::holds_alternative<std::int16_t>(store.written_defaults["BorderLeft"]));
  EXPECT_TRUE(std::holds_alternative<std::int32_t>(store.written_defaults["BackColor"]));
  EXPECT_TRUE(std::holds_alternative<double>(store.written_defaults["PrinterLineWidth"]));
  EXPECT_TRUE(std::holds_alternative<float>(store.written_values["PrinterLineWidth"]));
  EXPECT_TRUE(std::holds_alternative<std::int32_t>(store.written_values["BarCodeStyle"]));

  ControlFixture reloaded(false);
  RecordingStore reader;
  reloaded.control->ReadProperties(reader);
  ASSERT_EQ(reader.read_keys.size(), 35u);
  EXPECT_EQ(reader.read_keys[18], "ConvertUPCEtoA");
  EXPECT_EQ(reader.read_keys[19], "ConvertUPCAtoE");
}

TEST(Persistence, AStoreWithoutKeysGivesTheStoreDefaultsNotTheNewInstanceValues) {
  ControlFixture f(false);
  platform::JsonPropertyStore empty;
  f.control->ReadProperties(empty);
  const BarCode& c = *f.control;
  // A new instance holds Code39, BcOutput and Justify instead; with no keys to read, the defaults
  // passed to the store win.
  EXPECT_EQ(c.BarCodeStyle(), qv_ChinaPostage);
  EXPECT_FALSE(c.UseCheckCode());
  EXPECT_EQ(c.IncludeText(), qv_None);
  EXPECT_EQ(c.TextAlignment(), qv_Left);
  EXPECT_EQ((std::vector{c.BorderLeft(), c.BorderRight(), c.BorderTop(), c.BorderBottom()}),
            (std::vector{0, 0, 0, 0}));
  EXPECT_EQ(c.AutoSize(), qv_TwoPixels);
  EXPECT_EQ(c.Orientation(), qv_0);
  EXPECT_TRUE(c.Add0ToInt25());
  EXPECT_EQ(c.CodabarEnd(), qv_CodeB);
  EXPECT_EQ(c.BackColor(), 16777215);
  EXPECT_FLOAT_EQ(c.PrinterLineWidth(), 0.035f);
  EXPECT_EQ(c.State().PrinterFont, nullptr);
}

TEST(Persistence, SavedStateComesBackThroughAFile) {
  TempDir dir;
  ControlFixture f;
  BarCode& c = *f.control;
  c.SetBarCodeStyle(qv_ChinaPostage);
  c.SetUseCheckCode(false);
  c.SetBarCodeStyle(qv_Code39Ext);
  c.SetBarCodeInput(u"Gr\u00fc\u00dfe 1"); // rejected: not ASCII, but kept as typed
  c.SetBorderLeft(40);
  c.SetBarsColor(0x123456);
  c.SetBackColor(0xABCDEF);
  c.SetPrinterLineWidth(0.033f);
  c.SetOrientation(qv_270);
  auto font = std::make_shared<platform::Font>(u"Liberation Serif", 11.25f);
  font->SetBold(true);
  font->SetItalic(true);
  c.SetFont(font);
  // Last of all the style goes back to the store's default, so that it takes no room in the file.
  c.SetBarCodeStyle(qv_ChinaPostage);

  platform::JsonPropertyStore store;
  c.WriteProperties(store);
  // 40 is stored as 600, fifteen to one, and comes back as 40 after loading.
  EXPECT_EQ(std::get<std::int32_t>(store.ReadProperty(u"BorderLeft", std::int16_t{0})), 600);
  // A 32-bit value against a 16-bit default: the store compares the numbers, not the types.
  EXPECT_FALSE(store.Contains(u"BarCodeStyle")); // equal to its default: no room taken
  EXPECT_FALSE(store.Contains(u"UseCheckCode"));
  store.Save(dir / "form.json");

  ControlFixture g(false);
  auto loaded = platform::JsonPropertyStore::Load(dir / "form.json");
  g.control->ReadProperties(loaded);
  const BarCode& r = *g.control;
  EXPECT_EQ(r.BarCodeStyle(), qv_ChinaPostage);
  EXPECT_FALSE(r.UseCheckCode());
  EXPECT_EQ(r.BarCodeInput(), u"Gr\u00fc\u00dfe 1");
  EXPECT_EQ(r.BorderLeft(), 40);
  EXPECT_EQ(r.BarsColor(), 0x123456);
  EXPECT_EQ(r.BackColor(), 0xABCDEF);
  // Holds only if the file's text carries enough digits to give back the same float.
  EXPECT_EQ(r.PrinterLineWidth(), 0.033f); // the same single-precision number
  EXPECT_EQ(r.Orientation(), qv_270);
  EXPECT_EQ(r.IncludeText(), qv_BcOutput);
  EXPECT_EQ(r.TextAlignment(), qv_Justify);
  // Compared by value, as loading builds a font object of its own.
  EXPECT_EQ(*r.Font(), *font);
  // The printer font stayed the new instance's first surface font when Font was replaced.
  EXPECT_EQ(r.State().PrinterFont->Name(), u"Arial");
  EXPECT_FALSE(r.ValidInput());
}

TEST(Persistence, SavingCreatesAPrinterFontThatStays) {
  ControlFixture g(false);
  platform::JsonPropertyStore empty;
  g.control->ReadProperties(empty);
  ASSERT_EQ(g.control->State().PrinterFont, nullptr);
  RecordingStore store;
  g.control->WriteProperties(store);
  const platform::FontRef saved = std::get<platform::FontRef>(store.written_values["PrinterFont"]);
  ASSERT_NE(saved, nullptr);
  // The same object, not an equal one: a font made for the saving alone and then dropped would
  // fail here.
  EXPECT_EQ(g.control->PrinterFont(), saved);
}

TEST(Persistence, AValueThatDoesNotConvertNamesStoreAndKeyAndKeepsEarlierFields) {
  ControlFixture f(false);
  RecordingStore store;
  // A good value before a bad one: 14 is EAN-13, and IncludeText gets letters where a number is
  // needed. Reading is not undone on the fault, so the style stays.
  store.planted["BarCodeStyle"] = std::int32_t{14};
  store.planted["IncludeText"] = std::u16string(u"lots");
  try {
    f.control->ReadProperties(store);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("recording store"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("IncludeText"), std::string::npos);
  }
  EXPECT_EQ(f.control->BarCodeStyle(), qv_EAN_13); // read before the fault
  EXPECT_EQ(f.control->TextAlignment(), 0);        // never reached
  EXPECT_EQ(f.control->State().CodabarEnd, 0);     // still its start value
}

// A host's store may keep numbers as text: read whole, with a point; 2.5 rounds half to even.
TEST(Persistence, NumbersKeptAsTextAreReadWholeWithAPoint) {
  struct Row {
    const char16_t* line_width;
    const char16_t* alignment;
    bool read;
  };
  // A comma, a trailing blank, letters and an empty text are each refused, not cut short or read
  // as zero. Every refused row has one good field, so the other is at fault.
  const Row rows[] = {
      {u"0.05", u"2", true},   {u"1e-1", u"2.5", true}, {u"0,05", u"2", false},
      {u"0.05", u"2 ", false}, {u"", u"2", false},      {u"0.05", u"two", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::U8(row.line_width) + " / " + testing::U8(row.alignment));
    ControlFixture f(false);
    RecordingStore store;
    store.planted["PrinterLineWidth"] = std::u16string(row.line_width);
    store.planted["TextAlignment"] = std::u16string(row.alignment);
    if (!row.read) {
      EXPECT_THROW(f.control->ReadProperties(store), Error);
      continue;
    }
    f.control->ReadProperties(store);
    EXPECT_FLOAT_EQ(f.control->PrinterLineWidth(), std::stof(testing::U8(row.line_width)));
    EXPECT_EQ(f.control->TextAlignment(), 2);
  }
}

TEST(JsonStore, RejectsFilesThatAreNotStoresAndNamesThem) {
  TempDir dir;
  // Three ways to fail on loading: broken JSON, JSON without the store's marker, and missing.json,
  // which is never made.
  std::ofstream(dir / "bad.json") << "{ not json";
  std::ofstream(dir / "other.json") << R"({"something": 1})";
  std::ofstream(dir / "typed.json")
      << R"({"quorvel-properties": 1, "properties": {"AutoSize": {"type": "int32", "value": "two"}}})";
  for (const char* name : {"bad.json", "other.json", "missing.json"}) {
    SCOPED_TRACE(name);
    try {
      platform::JsonPropertyStore::Load(dir / name);
      FAIL() << "loaded";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
  // This file has the marker, so it loads; that two is no int32 shows only when AutoSize is read,
  // and the error then names the file and the key.
  auto typed = platform::JsonPropertyStore::Load(dir / "typed.json");
  ControlFixture f(false);
  try {
    f.control->ReadProperties(typed);
    FAIL() << "read";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("typed.json"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("AutoSize"), std::string::npos) << e.what();
  }
}

} // namespace
} // namespace quorvel
