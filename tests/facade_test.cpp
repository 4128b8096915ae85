// The one-call face: names resolved through the style registry, outputs as UTF-8, pictures and
// printed pages that the independent reader decodes, rejected input as a value.
#include "headless/png.h"
#include "support/reader.h"
#include "symbologies/styles.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <quorvel/quorvel.h>
#include <string>
#include <unistd.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::Read;
using testing::Symbology;

// Owns a path rather than an open file; the code under test creates the file. The process id in
// the name keeps test programs running side by side apart.
class ScratchFile {
public:
  explicit ScratchFile(const std::string& name)
      : path_(fs::temp_directory_path() / ("facade-" + std::to_string(getpid()) + "-" + name)) {
    // A leftover from an earlier process with the same id would otherwise make the checks that no
    // file was written fail. Removing a path that does not exist is no error.
    fs::remove(path_);
  }
  // Runs also when an ASSERT leaves the test early, so no picture stays behind in the temporary
  // directory.
  ~ScratchFile() { fs::remove(path_); }
  const fs::path& Path() const { return path_; }

private:
  fs::path path_;
};

// A failed read yields a text that no expected value equals, so the comparison reports it without
// a separate check.
std::string Decoded(const std::vector<std::uint8_t>& png, Symbology symbology) {
  const testing::Reading reading = Read(platform::DecodePng(png), symbology);
  return reading.found ? reading.text : "(not found)";
}

TEST(Facade, StyleNamesAsPeopleWriteThem) {
  // Case, hyphens, spaces and the qv_ prefix make no difference, and a style number written as
  // text works too. The data "1" is too short for EAN-13, but bad data does not throw, so the
  // style can still be read.
  const std::pair<std::string, std::int32_t> rows[] = {
      {"EAN13", qv_EAN_13},
      {"ean-13", qv_EAN_13},
      {"qv_EAN_13", qv_EAN_13},
      {"14", qv_EAN_13},
      {"UPCA", qv_UPC_A},
      {"UPC-A", qv_UPC_A},
      {"ITF14", qv_ITF},
      {"ITF-14", qv_ITF},
      {"GS1_128", qv_UCC_EAN128},
      {"GS1-128", qv_UCC_EAN128},
      {"UCC/EAN-128", qv_UCC_EAN128},
      {"CODE128", qv_Code128},
      {"Code 128 C", qv_Code128C},
      {"Interleaved 2 of 5", qv_Interleaved25},
      {"Royal Mail 4-State", qv_RoyalMail},
  };
  for (const auto& [name, style] : rows) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Symbol(name, "1").Style(), style);
  }
  // An unknown style is an error of the caller and throws, unlike data that the style refuses.
  EXPECT_THROW(Symbol("EAN14", "1"), Error);
  EXPECT_THROW(Symbol(36, "1"), Error);
  EXPECT_THROW(Symbol("", "1"), Error);
}

TEST(Facade, Ean13PictureDecodesWithItsOutputs) {
  Symbol symbol("EAN13", "400638133393");
  ASSERT_TRUE(symbol.Valid());
  EXPECT_EQ(symbol.Reason(), "");
  EXPECT_EQ(symbol.CheckCode(), "1");
  EXPECT_NE(symbol.Output().find("400638133393"), std::string::npos) << symbol.Output();
  EXPECT_EQ(symbol.Country(), "Germany");
  EXPECT_EQ(symbol.Modules().size(), 95u);
  EXPECT_EQ(Decoded(symbol.Picture(), Symbology::Ean13), "4006381333931");

  // The same picture reaches a file, and the format comes from its name.
  ScratchFile file("ean13.PNG");
  ASSERT_TRUE(symbol.Save(file.Path()));
  // Comparing decoded pixels rather than file bytes leaves the encoding of the PNG itself open.
  EXPECT_EQ(platform::ReadPng(file.Path()).pixels, platform::DecodePng(symbol.Picture()).pixels);
}

TEST(Facade, TextIsUtf8BothWays) {
  Symbol symbol("Code128B", "Größe 5€");
  ASSERT_FALSE(symbol.Valid()); // Code 128 B holds ASCII only
  // Refused text is kept unchanged, so the caller can read back and show what was given.
  EXPECT_EQ(symbol.Data(), "Größe 5€");
  EXPECT_NE(symbol.Reason().find("Größe 5€"), std::string::npos) << symbol.Reason();
  // The literal is split because a hex escape takes in as many hex digits as follow: the "e" would
  // otherwise become part of \x9F.
  symbol.Set("BarCodeInput", "Gr\xC3\xB6\xC3\x9F"
                             "e");
  EXPECT_EQ(symbol.Get("BarCodeInput"), "Größe");
}

TEST(Facade, RejectedInputIsAValueAndMakesNothing) {
  Symbol symbol("EAN13", "12ab");
  EXPECT_FALSE(symbol.Valid());
  EXPECT_NE(symbol.Reason().find("EAN-13"), std::string::npos) << symbol.Reason();
  EXPECT_TRUE(symbol.Picture().empty());
  EXPECT_TRUE(symbol.PrintBytes("pdf").empty());
  ScratchFile picture("rejected.png"), page("rejected.pdf");
  EXPECT_FALSE(symbol.Save(picture.Path()));
  EXPECT_FALSE(symbol.Print(page.Path()));
  EXPECT_FALSE(fs::exists(picture.Path()));
  EXPECT_FALSE(fs::exists(page.Path()));

  // The refusal is not lasting: new data on the same object is judged afresh and the picture can
  // be made again.
  symbol.SetData("400638133393");
  EXPECT_TRUE(symbol.Valid());
  EXPECT_FALSE(symbol.Picture().empty());
}

TEST(Facade, SettingsByNameReadBackInTheFormTheyAreWritten) {
  // The lower-case "orientation" is read back below as "Orientation", so the case of a property
  // name does not matter.
  Symbol symbol("CODE128", "Lot 42", {{"IncludeText", "qv_BcInput"}, {"orientation", "qv_90"}});
  EXPECT_EQ(symbol.Get("IncludeText"), "qv_BcInput");
  EXPECT_EQ(symbol.Get("Orientation"), "qv_90");
  const std::pair<std::string, std::string> rows[] = {
      {"BarsColor", "#003366"},     {"BackColor", "#FFFFF0"},
      {"UseCheckCode", "false"},    {"Font", "Liberation Sans,12,bold"},
      {"PrinterLineWidth", "0.05"}, {"BarCodeInput", "Größe"},
      {"WideNarrowRatio", "qv_2"},
  };
  for (const auto& [name, value] : rows) {
    SCOPED_TRACE(name);
    symbol.Set(name, value);
    EXPECT_EQ(symbol.Get(name), value);
  }
  // Unknown names, values and formats throw. The last call has no extension in its file name, so
  // no format can be taken from it.
  EXPECT_THROW(symbol.Set("NoSuchProperty", "1"), Error);
  EXPECT_THROW(symbol.Set("Orientation", "sideways"), Error);
  EXPECT_THROW(symbol.Get("NoSuchProperty"), Error);
  EXPECT_THROW(symbol.Picture("gif"), Error);
  EXPECT_THROW(symbol.Save("picture"), Error);
}

// Turned a quarter, the bars run across the picture: a column crosses them, a row does not.
TEST(Facade, TurnedPictureFollowsTheSetting) {
  Symbol symbol("CODE39", "ABC", {{"Orientation", "qv_90"}});
  const platform::Image picture = platform::DecodePng(symbol.Picture());
  // Walks from a starting pixel in steps of (dx, dy) and counts how often neighbouring pixels
  // differ, stopping before it would leave the picture.
  const auto changes = [&](int x0, int y0, int dx, int dy) {
    int count = 0;
    for (int x = x0, y = y0; x + dx < picture.width && y + dy < picture.height; x += dx, y += dy)
      count += picture.At(x, y) != picture.At(x + dx, y + dy);
    return count;
  };
  EXPECT_GT(changes(picture.width / 2, 0, 0, 1), 20);
  // A row runs along a single bar or space, so at most it enters the bar and leaves it again,
  // which makes two changes.
  EXPECT_LE(changes(0, picture.height / 2, 1, 0), 2);
}

TEST(Facade, CopiesAreIndependentValues) {
  Symbol first("CODE39", "ABC", {{"BarsColor", "#003366"}});
  first.Resize(400, 120);
  // The copy has to carry the size as well as the settings, or the two pictures compared below
  // would differ.
  Symbol second = first;
  EXPECT_EQ(second.Data(), "ABC");
  EXPECT_EQ(second.Get("BarsColor"), "#003366");
  EXPECT_EQ(second.Picture(), first.Picture());
  second.SetData("XYZ");
  EXPECT_EQ(first.Data(), "ABC");
  // X, Y and Z count 33, 34 and 35 in Code 39; their sum 102 leaves 16 modulo 43, which is G.
  EXPECT_EQ(Decoded(second.Picture(), Symbology::Code39), "XYZG"); // with its mod 43 check
  first = std::move(second);
  EXPECT_EQ(first.Data(), "XYZ");
}

// A raster page at 300 dpi with 0.5 mm modules: the narrowest bar is about six dots wide.
TEST(Facade, PrintedPageHoldsTheBarcodeAtItsPhysicalSize) {
  Symbol symbol("EAN13", "400638133393");
  const PrintSettings settings{.x_mm = 5,
                               .y_mm = 5,
                               .module_mm = 0.5,
                               .height_mm = 20,
                               .page_width_mm = 80,
                               .page_height_mm = 40,
                               .dots_per_inch = 300};
  const platform::Image page = platform::DecodePng(symbol.PrintBytes("png", settings));
  EXPECT_EQ(page.width, 945); // 80 mm at 300 dpi
  EXPECT_EQ(Read(page, Symbology::Ean13).text, "4006381333931");
  // Printing leaves its units behind in the control: the scale mode and line width read here were
  // set by the call above.
  EXPECT_EQ(symbol.Get("PrinterScaleMode"), "qv_Millimeters");
  // The lasting override, in the whole dots it was printed in: 0.5 mm is 5.9 dots at 300 dpi.
  EXPECT_EQ(symbol.Get("PrinterLineWidth"), "0.508");

  // The first dark column is the left guard bar at x = 5 mm, plus the retail quiet zone.
  int first_dark = -1;
  // A third of the 40 mm page is about 13 mm down, well inside bars that run from 5 to 25 mm.
  const int row = page.height / 3;
  for (int x = 0; x < page.width && first_dark < 0; ++x)
    if ((page.At(x, row) & 0xFF) < 128) first_dark = x;
  EXPECT_GE(first_dark, 59); // 5 mm
  int bar_end = first_dark;
  while ((page.At(bar_end, row) & 0xFF) < 128)
    ++bar_end;
  // The module of 0.5 mm is 5.9 dots, drawn as 6; the tolerance of one dot takes in this rounding.
  EXPECT_NEAR(bar_end - first_dark, 0.5 / 25.4 * 300, 1.0);

  const auto pdf = symbol.PrintBytes("PDF", settings);
  ASSERT_GT(pdf.size(), 4u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 4), "%PDF");
  const auto svg = symbol.PrintBytes("svg", settings);
  EXPECT_NE(std::string(svg.begin(), svg.end()).find("<svg"), std::string::npos);
  EXPECT_THROW(symbol.PrintBytes("doc", settings), Error);
  // Sizes that are zero, negative, infinite or not a number are refused before a page is made. A
  // module_mm of 0 is different: it selects the control's own width, as a row of the next test
  // does.
  for (const PrintSettings bad : {PrintSettings{.page_width_mm = 0}, PrintSettings{.x_mm = NAN},
                                  PrintSettings{.module_mm = -1}, PrintSettings{.dots_per_inch = INFINITY}})
    EXPECT_THROW(symbol.PrintBytes("png", bad), Error);
}

// On a label printer's raster page the module is whole dots, as the command prints it: every bar
// and space a multiple of it, and the page read. 0.3 mm at 203 dpi is 2.4 dots, printed as 2;
// 0.125 mm is 0.98, printed as 1; the control's own 0.35 mm is 4.13 at 300 dpi, printed as 4.
TEST(Facade, RasterPagesPrintModulesInWholeDots) {
  struct Case {
    double module_mm, dpi;
    int dots;
  };
  for (const Case& row : {Case{0.3, 203, 2}, Case{0.125, 203, 1}, Case{0, 300, 4}}) {
    SCOPED_TRACE(std::to_string(row.module_mm) + " mm at " + std::to_string(row.dpi) + " dpi");
    Symbol symbol("Code 128", "Dots-42");
    const platform::Image page = platform::DecodePng(symbol.PrintBytes("png", {.x_mm = 4,
                                                                               .y_mm = 3,
                                                                               .module_mm = row.module_mm,
                                                                               .height_mm = 15,
                                                                               .page_width_mm = 60,
                                                                               .page_height_mm = 25,
                                                                               .dots_per_inch = row.dpi}));
    EXPECT_EQ(Read(page, Symbology::Code128).text, "Dots-42");
    const int y = page.height / 3;
    // The scan measures runs of equal colour along one line. Setting narrowest to the page width
    // marks that no bar has been measured yet, which is how the left margin is told from a space.
    // The right margin is not measured either, since no change of colour ends it.
    int run = 0, narrowest = page.width;
    bool dark = false;
    for (int x = 0; x < page.width; ++x) {
      const bool here = (page.At(x, y) & 0xFF) < 128;
      if (here != dark && run > 0 && x > 0) {
        if (dark || narrowest < page.width) { // the first light run is the margin
          EXPECT_EQ(run % row.dots, 0) << "a run of " << run << " dots at x = " << x;
          narrowest = std::min(narrowest, run);
        }
        run = 0;
      }
      dark = here;
      ++run;
    }
    // The multiple test alone would also pass if modules were printed at twice the width; Code 128
    // has elements of one module, so the narrowest run must equal the dots exactly.
    EXPECT_EQ(narrowest, row.dots);
  }
}

// EAN-13 numbers with their check digit, worked out here by the weights 1 and 3 from the left.
std::vector<std::string> PrintedEan13Numbers(int count) {
  std::vector<std::string> numbers;
  for (int i = 0; i < count; ++i) {
    // Eight fixed digits and four counted ones make the twelve that the weights need. The counted
    // part stays at four digits up to i = 243, so count must not exceed 244.
    std::string digits = "40063813" + std::to_string(1000 + 37 * i);
    int sum = 0;
    for (std::size_t d = 0; d < digits.size(); ++d)
      sum += (digits[d] - '0') * (d % 2 == 0 ? 1 : 3);
    // The outer modulo covers a sum that is already a multiple of ten. The first number,
    // 400638131000, has the sum 60: 10 - 0 is 10, and only the second modulo turns it into the
    // digit 0.
    numbers.push_back(digits + static_cast<char>('0' + (10 - sum % 10) % 10));
  }
  return numbers;
}

TEST(Facade, NumbersAsPrintedDecodeToThemselves) {
  for (const std::string& number : PrintedEan13Numbers(24)) {
    SCOPED_TRACE(number);
    // FromNumber takes the number with its check digit, while the constructor takes the control's
    // input without it. With no style given, the thirteen digits lead to EAN-13.
    const Symbol symbol = Symbol::FromNumber(number);
    ASSERT_TRUE(symbol.Valid()) << symbol.Reason();
    EXPECT_EQ(symbol.StyleName(), "qv_EAN_13");
    EXPECT_EQ(Decoded(symbol.Picture(), Symbology::Ean13), number);
  }
  struct Row {
    const char* number;
    const char* style;
    Symbology symbology;
    const char* decoded; // by the reader; for a refusal, a part of the reason
    bool valid;
  };
  // The hyphens are dropped, and the text after a plus sign is an add-on. The decoded text of that
  // row lacks the 12 because the reader is not asked for add-ons.
  const Row rows[] = {
      {"036000291452", "", Symbology::UpcA, "036000291452", true},
      {"0-306-40615-2", "", Symbology::Ean13, "9780306406157", true}, // ISBN-10, check character kept
      {"4006381333931+12", "EAN13", Symbology::Ean13, "4006381333931", true},
      {"977-1234-56700-3", "ISSN", Symbology::Ean13, "9771234567003", true},
      {"9790230671187", "ISMN", Symbology::Ean13, "9790230671187", true},
      {"4006381333932", "", Symbology::Ean13,
       "EAN-13 refuses the number 4006381333932: check digit should be 1, not 2", false},
      {"036000291453", "UPC-A", Symbology::UpcA, "check digit should be 2, not 3", false},
      {"12345", "Code39", Symbology::Code39, "not Code 39", false},
      {"123", "", Symbology::Ean13, "cannot tell the style", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    const Symbol symbol = Symbol::FromNumber(row.number, row.style);
    ASSERT_EQ(symbol.Valid(), row.valid) << symbol.Reason();
    if (row.valid) {
      EXPECT_EQ(Decoded(symbol.Picture(), row.symbology), row.decoded);
    } else {
      EXPECT_NE(symbol.Reason().find(row.decoded), std::string::npos) << symbol.Reason();
      EXPECT_TRUE(symbol.Picture().empty());
    }
  }
  // A new style reads the number again; new data is the control's input.
  Symbol book = Symbol::FromNumber("9780306406157", "EAN13");
  // The number given at the start is kept, so the change of style can split it anew: 978 and the
  // check digit 7 fall away and leave 030640615.
  book.SetStyle("ISBN");
  EXPECT_TRUE(book.Valid()) << book.Reason();
  EXPECT_EQ(book.Data(), "030640615");
  // SetData replaces the remembered number, so "123" comes back as it is.
  book.SetData("123");
  EXPECT_EQ(book.Data(), "123");
  // So is an input written by name: the number is not checked against it.
  Symbol product = Symbol::FromNumber("4006381333931");
  product.Set("BarCodeInput", "590123412345");
  EXPECT_TRUE(product.Valid()) << product.Reason();
}

TEST(Facade, TwelveDigitsUnderUpcAreRefusedUnlessTheControlsReadingIsAsked) {
  // Twelve digits also fit a UPC-E number of seven with an add-on of five. The constructor refuses
  // this reading, since a user more likely typed a UPC-A number with its check digit, and the
  // reason names the way out.
  const Symbol upc("UPC-A", "036000291452");
  EXPECT_FALSE(upc.Valid());
  EXPECT_NE(upc.Reason().find("as the UPC-E number 0360002 with the add-on 91452"), std::string::npos)
      << upc.Reason();
  EXPECT_NE(upc.Reason().find("Symbol::FromNumber"), std::string::npos);
  EXPECT_FALSE(upc.Save("never.png"));
  EXPECT_FALSE(fs::exists("never.png"));
  const Symbol upc_e("UPC-E", "036000291452");
  EXPECT_FALSE(upc_e.Valid());
  // Eleven digits are the UPC-A number the user means.
  EXPECT_TRUE(Symbol("UPC-A", "03600029145").Valid());
  // AsControlInput accepts the UPC-E reading: 0360002 ends in 2 and expands to 03620000000, whose
  // weighted sum 23 gives check digit 7. The remaining 91452 is the add-on.
  const Symbol asked = Symbol::AsControlInput("UPC-A", "036000291452");
  ASSERT_TRUE(asked.Valid());
  EXPECT_EQ(asked.Output(), "036200000007 91452");
}

TEST(Facade, Gs1ElementStringsAreCheckedAndReadBackAsGs1) {
  const Symbol label = Symbol::Gs1("(01)09501101530003(17)140704(10)AB-123(21)XYZ");
  ASSERT_TRUE(label.Valid()) << label.Reason();
  EXPECT_EQ(label.StyleName(), "qv_UCC_EAN128");
  EXPECT_EQ(label.Get("GS1ElementStrings"), "true");
  EXPECT_EQ(label.Output(), "(01)09501101530003(17)140704(10)AB-123(21)XYZ");
  const testing::Reading reading = Read(platform::DecodePng(label.Picture()), Symbology::Code128);
  ASSERT_TRUE(reading.found);
  // The identifier ]C1 means Code 128 with FNC1 in first position, which marks the data as GS1.
  EXPECT_EQ(reading.symbology_identifier, "]C1");
  // Field 10 has a variable length, so a separator ends it, read as the character 1D. Fields 01
  // and 17 have fixed lengths and 21 is the last, so they need none. The literal is split to keep
  // "21" out of the hex escape.
  EXPECT_EQ(reading.text, "01095011015300031714070410AB-123\x1d"
                          "21XYZ");
  // A copy keeps the property.
  EXPECT_EQ(Symbol(label).Output(), label.Output());

  // The first string has a wrong check digit: 0950110153000 has the weighted sum 47, which calls
  // for 3. The second has a date in the form YYMMDD with month 13.
  for (const auto& [given, reason] :
       {std::pair{"(01)09501101530004(17)140704", "(01) 09501101530004: check digit should be 3, not 4"},
        std::pair{"(01)09501101530003(17)141304", "(17) 141304: no date: month 13 is not 01 to 12"}}) {
    SCOPED_TRACE(given);
    const Symbol refused = Symbol::Gs1(given);
    EXPECT_FALSE(refused.Valid());
    EXPECT_NE(refused.Reason().find(reason), std::string::npos) << refused.Reason();
    EXPECT_TRUE(refused.Picture().empty());
  }
}

TEST(Facade, ListsTheStylesWithTheirNames) {
  const auto styles = Symbol::Styles();
  ASSERT_EQ(styles.size(), 36u);
  // The list can be indexed by style number, so its order is part of what callers rely on.
  EXPECT_EQ(styles[qv_UCC_EAN128].display_name, "UCC/EAN-128");
  EXPECT_EQ(styles[qv_UCC_EAN128].aliases, (std::vector<std::string>{"GS1-128", "EAN-128", "UCC-128"}));
  for (const StyleDescription& style : styles)
    EXPECT_EQ(Symbol(style.name, "").Style(), style.number);
  // A try block is used because the message matters too. ADD_FAILURE is reached only if the
  // constructor does not throw.
  try {
    Symbol("EAN14", "1");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("did you mean"), std::string::npos) << e.what();
  }
}

} // namespace
} // namespace quorvel
