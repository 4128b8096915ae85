// Our PDF writer against cairo's: the same drawing rasterised by poppler gives the same pixels,
// what ours cannot draw goes through cairo's, and the file is one a reader takes whole.
#include "control/barcode.h"
#include "headless/printer_surface.h"
#include "support/cairo_control.h"
#include "support/temp_folder.h"
#include "support/u16.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using platform::PageSetup;
using platform::PrinterSurface;
using platform::PrintTarget;

using Folder = testing::TempFolder;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns what the command writes to standard output, empty if the pipe cannot be opened. The exit
// status is lost, so a caller who needs it has the shell echo it into the output.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

bool Have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " > /dev/null 2>&1").c_str()) == 0;
}

// Every page of the file as poppler rasterises it, one file a page.
std::vector<std::string> Pages(const fs::path& pdf, const fs::path& folder, int dpi, bool gray) {
  fs::create_directories(folder);
  // poppler adds the page number and an extension to the prefix p. The folder is listed whole
  // afterwards, so it must hold nothing else.
  const std::string command = "pdftoppm -r " + std::to_string(dpi) + (gray ? " -gray '" : " '") +
                              pdf.string() + "' '" + (folder / "p").string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files.push_back(entry.path());
  // A directory is listed in no fixed order; the names sort by page, as pdftoppm pads the numbers
  // to one width.
  std::sort(files.begin(), files.end());
  std::vector<std::string> pages;
  for (const fs::path& file : files)
    pages.push_back(ReadAll(file));
  return pages;
}

// A difference in length counts as well, so a file cut short is not taken as equal: abc against
// abd1 gives 1 for the length and 1 for the third byte, 2 in all.
std::size_t DifferingBytes(const std::string& a, const std::string& b) {
  std::size_t differ = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    differ += a[i] != b[i];
  return differ;
}

// The rows fill this by position and leave off the tail that keeps its defaults, so a field put in
// the middle would shift the values after it.
struct Drawing {
  const char* name;
  std::int32_t style;
  std::u16string input;
  std::int32_t orientation = qv_0;
  std::u16string font = u"Liberation Sans";
  std::int32_t weight = 400;
  bool italic = false;
  Colour bars = 0, text = 0;
  bool retail = true;
  bool ours = true; // our writer draws it, else cairo's
};

// Labels of one drawing over two pages, at several places and a few sizes of module.
void Draw(const Drawing& row, PrinterSurface& page) {
  testing::CairoControl real;
  real.control.SetOrientation(row.orientation);
  real.control.SetBarsColor(row.bars);
  real.control.SetTextColor(row.text);
  real.control.SetDrawUpcEanStandard(row.retail);
  real.control.SetInputAndStyle(row.input, row.style);
  ASSERT_TRUE(real.control.ValidInput());
  const auto font = std::make_shared<platform::Font>(row.font, 10.5f);
  font->SetWeight(row.weight);
  font->SetItalic(row.italic);
  real.control.SetPrinterFont(font);
  // The control wants shared ownership but the caller owns the page, so the deleter does nothing;
  // the page lives on for the caller to Finish.
  auto shared = std::shared_ptr<PrinterSurface>(&page, [](PrinterSurface*) {});
  real.control.SetPrinterObj(shared);
  for (int sheet = 0; sheet < 2; ++sheet) {
    if (sheet) page.NewPage();
    for (int i = 0; i < 3; ++i) {
      // Widths run 0.0210, 0.0247, 0.0284 on the first sheet and 0.0247, 0.0284, 0.0321 on the
      // second, so that module edges fall at different fractions of a pixel.
      real.control.SetPrinterLineWidth(0.021f + 0.0037f * static_cast<float>(i + sheet));
      real.control.BarcodePrint(1.37f + 3.9f * static_cast<float>(i), 1.61f + 3.9f * static_cast<float>(i));
    }
  }
}

TEST(PdfWriter, PagesRasteriseToCairosPixels) {
  if (!Have("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler) is not installed";
  const Drawing rows[] = {
      {"retail digits", qv_EAN_13, u"400638133393"},
      {"UPC-A turned, its digits of two sizes", qv_UPC_A, u"03600029145", qv_90},
      {"an add-on, upside down, in colour", qv_EAN_13, u"97802013796205", qv_180, u"Liberation Sans", 400,
       false, 0x336699, 0x990033},
      {"letters in a serif italic", qv_Code39, u"AB-12W", qv_270, u"DejaVu Serif", 400, true},
      {"a bold face of its own", qv_Code128, u"Qty 12 / Wx", qv_0, u"Liberation Mono", 700},
      {"the plain EAN layout", qv_EAN_8, u"9638507", qv_0, u"DejaVu Sans", 400, false, 0, 0, false},
      // cairo's writer for outlines ours does not embed, and for a bold made up from a regular face.
      {"CFF outlines", qv_Code128, u"Abc 123", qv_0, u"Nimbus Sans", 400, false, 0, 0, true, false},
      {"an emboldened regular face", qv_Code39, u"XY-9", qv_0, u"DejaVu Math TeX Gyre", 700, false, 0, 0,
       true, false},
  };
  Folder folder;
  for (const Drawing& row : rows) {
    SCOPED_TRACE(row.name);
    // A face fontconfig replaces by another would test that one's outlines instead.
    const std::string family = testing::U8(row.font);
    ASSERT_EQ(Output("fc-match -f '%{family[0]}' '" + family + "'"), family)
        << "the face is not installed (scripts/setup --tests installs it)";
    const PageSetup setup{.width_mm = 160, .height_mm = 150};
    PageSetup cairo_setup = setup;
    // Only this flag differs between the two files, so a difference in pixels comes from the
    // writer.
    cairo_setup.cairo_pdf = true;
    const fs::path ours = folder.path / "ours.pdf", cairos = folder.path / "cairo.pdf";
    {
      PrinterSurface page(PrintTarget::kPdf, ours, setup);
      Draw(row, page);
      page.Finish();
      PrinterSurface reference(PrintTarget::kPdf, cairos, cairo_setup);
      Draw(row, reference);
      reference.Finish();
    }
    // The Producer entry shows who wrote the file. A row with ours false asked for nothing
    // special, so its missing entry shows that the surface turned to cairo's writer by itself.
    EXPECT_EQ(ReadAll(ours).find("/Producer (quorvel)") != std::string::npos, row.ours);
    EXPECT_NE(ReadAll(cairos).find("cairo"), std::string::npos);
    // In grey at 72 dpi an edge inside a pixel shows as a shade, so small shifts are seen; the
    // colour pass catches hues that grey would merge.
    for (const auto& [dpi, gray] : {std::pair{72, true}, std::pair{300, false}, std::pair{600, true}}) {
      SCOPED_TRACE(std::to_string(dpi) + (gray ? " dpi grey" : " dpi colour"));
      // Pages left from the last resolution or row would be listed again by Pages.
      fs::remove_all(folder.path / "a"), fs::remove_all(folder.path / "b");
      const auto a = Pages(ours, folder.path / "a", dpi, gray),
                 b = Pages(cairos, folder.path / "b", dpi, gray);
      ASSERT_EQ(a.size(), 2u);
      ASSERT_EQ(b.size(), 2u);
      for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(DifferingBytes(a[i], b[i]), 0u) << "page " << i + 1;
    }
  }
}

TEST(PdfWriter, LinesPaintedPagesAndSlantedTextGoThroughCairosWriter) {
  if (!Have("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler) is not installed";
  Folder folder;
  enum class Drawn { kPaint, kLine, kSlantedText };
  // Each round puts something our writer does not draw between two boxes, so the change to cairo's
  // writer has to carry over what is already on the page.
  for (const Drawn drawn : {Drawn::kPaint, Drawn::kLine, Drawn::kSlantedText}) {
    SCOPED_TRACE(static_cast<int>(drawn));
    const bool line = drawn != Drawn::kPaint; // the first box stays
    const fs::path path = folder.path / "page.pdf";
    PrinterSurface page(PrintTarget::kPdf, path, {.width_mm = 50, .height_mm = 50});
    page.SetScaleMode(platform::kUnitMillimeters);
    page.FillBox(5, 5, 20, 20, 0);
    if (drawn == Drawn::kLine) {
      page.Line(5, 30, 40, 45, 0);
    } else if (drawn == Drawn::kPaint) {
      page.SetBackColor(0x00FFFF); // yellow, as the host's colours are BGR
      // Clear paints the whole page, the first box included, which is why its place turns yellow.
      page.Clear();
    } else {
      // An escapement counts tenths of a degree, so 450 slants the text by 45 degrees.
      page.SelectObject(
          page.CreateFontIndirect({.height = -200, .escapement = 450, .face_name = u"Liberation Sans"}));
      page.SetCurrentX(5), page.SetCurrentY(45);
      page.Print(u"45");
    }
    page.FillBox(25, 25, 30, 40, 0xFF0000);
    page.Finish();
    const std::string file = ReadAll(path);
    EXPECT_EQ(file.find("/Producer (quorvel)"), std::string::npos);
    // What was drawn before the painting or the line is there too.
    const std::string pixels =
        Pages(path, folder.path / std::to_string(static_cast<int>(drawn)), 72, false).at(0);
    int width = 0, height = 0, depth = 0, header = 0;
    // The %n is not counted among the fields read, hence 3. It gives the length up to the depth,
    // and one white space byte follows before the pixels, hence header + 1 below.
    ASSERT_EQ(std::sscanf(pixels.c_str(), "P6 %d %d %d%n", &width, &height, &depth, &header), 3);
    const auto at = [&](int x, int y) {
      // Rows run from the top with three bytes a pixel: in a picture 142 pixels wide, 35, 35 is
      // (35 * 142 + 35) * 3 = 15015 bytes past the header.
      const std::size_t i =
          static_cast<std::size_t>(header + 1) +
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
      return std::string(pixels, i, 3);
    };
    // At 72 dpi pixel 78, 90 lies about 27.5 mm across and 31.8 mm down, in the last box, and 35,
    // 35 about 12.3 mm each way, in the first. The strings carry a length since a literal would
    // end at its first zero byte.
    EXPECT_EQ(at(78, 90), std::string("\0\0\xff", 3)); // the blue box, drawn last
    EXPECT_EQ(at(35, 35), line ? std::string(3, '\0') : std::string("\xff\xff\0", 3));
  }
}

TEST(PdfWriter, TheFileIsWholeItsTextExtractsAndItsDateIsTheBuildsOwn) {
  Folder folder;
  const fs::path path = folder.path / "labels.pdf";
  ::setenv("SOURCE_DATE_EPOCH", "1767225600", 1); // 2026-01-01
  {
    PrinterSurface page(PrintTarget::kPdf, path, {.width_mm = 160, .height_mm = 150});
    // Draw ends on its second sheet, so the line printed below lands on page 2 and the file keeps
    // two pages.
    Draw({"", qv_Code128, u"Label 42"}, page);
    page.SetFont(std::make_shared<platform::Font>(u"DejaVu Sans", 12.0f));
    page.SetScaleMode(platform::kUnitMillimeters);
    page.SetCurrentX(10), page.SetCurrentY(40);
    page.Print(u"Ünï 42 €");
    page.Finish();
  }
  ::unsetenv("SOURCE_DATE_EPOCH");
  const std::string file = ReadAll(path);
  ASSERT_EQ(file.rfind("%PDF-1.5\n", 0), 0u);
  EXPECT_NE(file.find("/CreationDate (D:20260101000000Z)"), std::string::npos);
  // Every object where the cross-reference table says it is.
  const std::size_t xref = std::stoul(file.substr(file.rfind("startxref\n") + 10));
  ASSERT_EQ(file.compare(xref, 5, "xref\n"), 0);
  std::size_t at = file.find('\n', xref + 5);
  // Seven characters skip xref, the line end, the first number 0 and a space; then comes the count
  // of entries, the free entry 0 included.
  const int count = std::stoi(file.substr(xref + 7));
  ASSERT_GT(count, 8);
  at = file.find('\n', at + 1) + 1; // past the free entry
  // An entry takes exactly 20 bytes and starts with a ten-digit offset, so stepping by 20 goes
  // from object to object.
  for (int number = 1; number < count; ++number, at += 20) {
    const std::size_t offset = std::stoul(file.substr(at, 10));
    // The digits and the six characters of the suffix are compared: object 12 needs the eight of
    // 12 0 obj at its offset.
    EXPECT_EQ(file.compare(offset, std::to_string(number).size() + 6, std::to_string(number) + " 0 obj"), 0)
        << "object " << number;
  }
  // The outside readers last: a machine without them still checks the layout above, and says so.
  for (const char* tool : {"qpdf", "pdfinfo", "pdftotext", "pdffonts"})
    if (!Have(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup --tests installs it)";
  {
    const std::string check = Output("qpdf --check '" + path.string() + "' 2>&1; echo exit $?");
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    EXPECT_NE(check.find("exit 0"), std::string::npos) << check;
  }
  {
    const std::string info = Output("pdfinfo '" + path.string() + "' 2>&1");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
  }
  {
    const std::string text = Output("pdftotext '" + path.string() + "' - 2>&1");
    EXPECT_NE(text.find("Label"), std::string::npos) << text;
    // Letters outside ASCII come back only if the font maps its glyphs to Unicode.
    EXPECT_NE(text.find("Ünï 42 €"), std::string::npos) << text;
  }
  {
    const std::string fonts = Output("pdffonts '" + path.string() + "' 2>&1");
    EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
  }
}

} // namespace
} // namespace quorvel
