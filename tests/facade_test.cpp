// The one-call face: names resolved through the style registry, outputs as UTF-8, pictures and
// printed pages that the independent reader decodes, rejected input as a value.
#include "platform/png.h"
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

class ScratchFile {
public:
  explicit ScratchFile(const std::string& name)
      : path_(fs::temp_directory_path() / ("facade-" + std::to_string(getpid()) + "-" + name)) {
    fs::remove(path_);
  }
  ~ScratchFile() { fs::remove(path_); }
  const fs::path& Path() const { return path_; }

private:
  fs::path path_;
};

std::string Decoded(const std::vector<std::uint8_t>& png, Symbology symbology) {
  const testing::Reading reading = Read(platform::DecodePng(png), symbology);
  return reading.found ? reading.text : "(not found)";
}

TEST(Facade, StyleNamesAsPeopleWriteThem) {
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
  EXPECT_EQ(platform::ReadPng(file.Path()).pixels, platform::DecodePng(symbol.Picture()).pixels);
}

TEST(Facade, TextIsUtf8BothWays) {
  Symbol symbol("Code128B", "Größe 5€");
  ASSERT_FALSE(symbol.Valid()); // Code 128 B holds ASCII only
  EXPECT_EQ(symbol.Data(), "Größe 5€");
  EXPECT_NE(symbol.Reason().find("Größe 5€"), std::string::npos) << symbol.Reason();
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

  symbol.SetData("400638133393");
  EXPECT_TRUE(symbol.Valid());
  EXPECT_FALSE(symbol.Picture().empty());
}

TEST(Facade, SettingsByNameReadBackInTheFormTheyAreWritten) {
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
  const auto changes = [&](int x0, int y0, int dx, int dy) {
    int count = 0;
    for (int x = x0, y = y0; x + dx < picture.width && y + dy < picture.height; x += dx, y += dy)
      count += picture.At(x, y) != picture.At(x + dx, y + dy);
    return count;
  };
  EXPECT_GT(changes(picture.width / 2, 0, 0, 1), 20);
  EXPECT_LE(changes(0, picture.height / 2, 1, 0), 2);
}

TEST(Facade, CopiesAreIndependentValues) {
  Symbol first("CODE39", "ABC", {{"BarsColor", "#003366"}});
  first.Resize(400, 120);
  Symbol second = first;
  EXPECT_EQ(second.Data(), "ABC");
  EXPECT_EQ(second.Get("BarsColor"), "#003366");
  EXPECT_EQ(second.Picture(), first.Picture());
  second.SetData("XYZ");
  EXPECT_EQ(first.Data(), "ABC");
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
  EXPECT_EQ(symbol.Get("PrinterScaleMode"), "qv_Millimeters");
  EXPECT_EQ(symbol.Get("PrinterLineWidth"), "0.5");

  // The first dark column is the left guard bar at x = 5 mm, plus the retail quiet zone.
  int first_dark = -1;
  const int row = page.height / 3;
  for (int x = 0; x < page.width && first_dark < 0; ++x)
    if ((page.At(x, row) & 0xFF) < 128) first_dark = x;
  EXPECT_GE(first_dark, 59); // 5 mm
  int bar_end = first_dark;
  while ((page.At(bar_end, row) & 0xFF) < 128)
    ++bar_end;
  EXPECT_NEAR(bar_end - first_dark, 0.5 / 25.4 * 300, 1.0);

  const auto pdf = symbol.PrintBytes("PDF", settings);
  ASSERT_GT(pdf.size(), 4u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 4), "%PDF");
  const auto svg = symbol.PrintBytes("svg", settings);
  EXPECT_NE(std::string(svg.begin(), svg.end()).find("<svg"), std::string::npos);
  EXPECT_THROW(symbol.PrintBytes("doc", settings), Error);
  for (const PrintSettings bad : {PrintSettings{.page_width_mm = 0}, PrintSettings{.x_mm = NAN},
                                  PrintSettings{.module_mm = -1}, PrintSettings{.dots_per_inch = INFINITY}})
    EXPECT_THROW(symbol.PrintBytes("png", bad), Error);
}

} // namespace
} // namespace quorvel
