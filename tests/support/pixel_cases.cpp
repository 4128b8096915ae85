/*
 * Draws bar codes on screen and on PNG pages over many combinations of settings, and reduces each
 * picture to a name, a size and a hash. Build makes one screen case from a new control, and
 * PagePixelCases prints through a printer surface and reads the file back. Both use HashPixels.
 * FormatPixelCases and ParsePixelCases turn the cases into text, one line each, and back, so names
 * must hold no white space.
 */
#include "support/pixel_cases.h"

#include "control/barcode.h"
#include "core/text.h"
#include "headless/png.h"
#include "headless/printer_surface.h"
#include "support/cairo_control.h"
#include "symbologies/styles.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace quorvel::testing {

namespace {

struct FontChoice {
  const char* tag;
  const char16_t* name; // null: the control's default font
  float size;
  bool bold, italic;
};

// A null name leaves the control's own font in place, so the size and styles given here are not
// used.
constexpr FontChoice kDefaultFont{"default", nullptr, 0, false, false};
constexpr FontChoice kOtherFonts[] = {
    {"serif14b", u"Liberation Serif", 14, true, false},
    {"sans7i", u"DejaVu Sans", 7, false, true},
};

const char* OrientationTag(std::int32_t orientation) {
  switch (orientation) {
  case qv_90:
    return "90";
  case qv_180:
    return "180";
  case qv_270:
    return "270";
  default:
    return "0";
  }
}

platform::FontRef MakeFont(const FontChoice& choice) {
  auto font = std::make_shared<platform::Font>(choice.name, choice.size);
  font->SetBold(choice.bold);
  font->SetItalic(choice.italic);
  return font;
}

// One screen picture to build. Colours at their defaults and a negative alignment add nothing to
// the case's name, and a negative alignment is never set on the control either.
struct ScreenCase {
  float twips_per_pixel;
  FontChoice font;
  std::int32_t style;
  std::int32_t orientation;
  std::int32_t include_text;
  bool retail_layout;
  std::u16string input; // empty: the style's sample
  Colour bars = 0, back = 0xFFFFFF, text = 0;
  std::int32_t alignment = -1;
};

PixelCase Build(const ScreenCase& c) {
  CairoControl rig(c.twips_per_pixel);
  BarCode& control = rig.control;
  if (c.font.name != nullptr) control.SetFont(MakeFont(c.font));
  control.SetOrientation(c.orientation);
  control.SetIncludeText(c.include_text);
  control.SetDrawUpcEanStandard(c.retail_layout);
  if (c.alignment >= 0) control.SetTextAlignment(c.alignment);
  control.SetBarsColor(c.bars);
  control.SetBackColor(c.back);
  control.SetTextColor(c.text);
  // These two styles get fixed numbers of 11 and 13 digits instead of the control's sample. As the
  // input field stays empty, the name gets no length part.
  if (c.input.empty() && c.style == qv_IdentCode) {
    control.SetInputAndStyle(u"12345678901", c.style);
  } else if (c.input.empty() && c.style == qv_LeitCode) {
    control.SetInputAndStyle(u"1234567890123", c.style);
  } else if (c.input.empty()) {
    control.SetBarCodeStyle(c.style);
    control.SetDemoInput();
  } else {
    control.SetInputAndStyle(c.input, c.style);
  }
  // A rejected input has no picture; its case records an empty one.
  const std::shared_ptr<const platform::Image> picture = control.Picture();
  const platform::Image image = picture ? *picture : platform::Image{};
  char name[160];
  // The name carries the settings that tell cases apart. Of an explicit input only the length goes
  // in, as /in40 for 40 characters, so two inputs of equal length need another setting that
  // differs.
  std::snprintf(name, sizeof name, "tpp%g/%s/%s/o%s/t%d/u%d%s", c.twips_per_pixel, c.font.tag,
                std::string(FindStyle(c.style)->constant_name).c_str(), OrientationTag(c.orientation),
                c.include_text, c.retail_layout ? 1 : 0,
                c.input.empty() ? "" : ("/in" + std::to_string(c.input.size())).c_str());
  std::string full = name;
  // One colour off its default puts all three in the name, for instance /c003366-E0F0FF-990000 for
  // bars, back and text.
  if (c.bars != 0 || c.back != 0xFFFFFF || c.text != 0) {
    std::snprintf(name, sizeof name, "/c%06X-%06X-%06X", static_cast<unsigned>(c.bars),
                  static_cast<unsigned>(c.back), static_cast<unsigned>(c.text));
    full += name;
  }
  if (c.alignment >= 0) full += "/a" + std::to_string(c.alignment);
  return {full, image.width, image.height, HashPixels(image)};
}

constexpr std::int32_t kOrientations[] = {qv_0, qv_90, qv_180, qv_270};
constexpr std::int32_t kTexts[] = {qv_None, qv_BcOutput, qv_BcInput};

} // namespace

std::uint64_t HashPixels(const platform::Image& image) {
  // FNV-1a over the size and the 24-bit pixels.
  std::uint64_t hash = 14695981039346656037ull;
  const auto mix = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      // Bytes go in lowest first by shifting, so the hash does not depend on the byte order of the
      // machine.
      hash ^= (value >> (8 * i)) & 0xFFu;
      hash *= 1099511628211ull;
    }
  };
  // With the size mixed in, the same pixels laid out as 2x3 and as 3x2 hash differently, and a
  // picture without pixels still has a hash.
  mix(static_cast<std::uint32_t>(image.width), 4);
  mix(static_cast<std::uint32_t>(image.height), 4);
  // Three bytes a pixel: whatever the top byte holds does not count.
  for (const std::uint32_t pixel : image.pixels)
    mix(pixel, 3);
  return hash;
}

std::vector<PixelCase> ScreenPixelCases() {
  std::vector<PixelCase> cases;
  // 4 orientations, 3 text choices and 2 layouts make 24 pictures for each style.
  for (const StyleInfo& style : Styles())
    for (std::int32_t orientation : kOrientations)
      for (std::int32_t text : kTexts)
        for (bool retail : {false, true})
          cases.push_back(Build({15, kDefaultFont, style.number, orientation, text, retail, {}}));

  for (float tpp : {30.0f, 15.0f, 7.5f, 4.8f}) {
    std::vector<FontChoice> fonts(std::begin(kOtherFonts), std::end(kOtherFonts));
    // The default font at 15 twips per pixel is left out because the loops above have already
    // built those cases. That leaves 2 fonts at 15 and 3 at each other resolution, 11 in all.
    if (tpp != 15.0f) fonts.insert(fonts.begin(), kDefaultFont);
    for (const FontChoice& font : fonts)
      for (const StyleInfo& style : Styles())
        for (std::int32_t orientation : {qv_0, qv_90})
          for (bool retail : {false, true})
            cases.push_back(Build({tpp, font, style.number, orientation, qv_BcOutput, retail, {}}));
  }

  // Colours, alignments and longer inputs.
  for (std::int32_t style : {qv_EAN_13, qv_Code39, qv_Code128, qv_UPC_E})
    for (std::int32_t orientation : kOrientations)
      cases.push_back(
          Build({15, kDefaultFont, style, orientation, qv_BcInput, true, {}, 0x003366, 0xE0F0FF, 0x990000}));
  // The suffix /a0 to /a3 keeps these names apart from the Code39 cases of the first loops.
  for (std::int32_t alignment = 0; alignment <= 3; ++alignment)
    for (std::int32_t orientation : {qv_0, qv_270})
      cases.push_back(Build(
          {15, kDefaultFont, qv_Code39, orientation, qv_BcInput, false, {}, 0, 0xFFFFFF, 0, alignment}));
  for (std::size_t length : {40u, 400u})
    for (std::int32_t style : {qv_Code128, qv_Code39}) {
      std::u16string input;
      // The alphabet over and over: index 25 gives Z and index 26 gives A again.
      for (std::size_t i = 0; i < length; ++i)
        input += static_cast<char16_t>(u'A' + i % 26);
      cases.push_back(Build({15, kDefaultFont, style, qv_0, qv_BcInput, false, input}));
    }
  return cases;
}

std::vector<PixelCase> PagePixelCases(const std::filesystem::path& folder) {
  std::vector<PixelCase> cases;
  int page = 0;
  for (double dpi : {300.0, 203.0})
    for (std::int32_t style : {qv_EAN_13, qv_UPC_A, qv_Code128, qv_Code39, qv_ITF})
      for (std::int32_t orientation : {qv_0, qv_90, qv_180})
        for (bool retail : {false, true}) {
          // The retail layout is varied just for EAN-13 and UPC-A. Each resolution so gives 2 x 3
          // x 2 + 3 x 3 = 21 pages, 42 in all.
          if (retail && style != qv_EAN_13 && style != qv_UPC_A) continue;
          // The counter moves on only for pages that are printed, so the files run from page0.png
          // to page41.png without gaps.
          const std::filesystem::path path = folder / ("page" + std::to_string(page++) + ".png");
          auto printer = std::make_shared<platform::PrinterSurface>(
              platform::PrintTarget::kPng, path,
              platform::PageSetup{.width_mm = 70, .height_mm = 70, .dots_per_inch = dpi});
          CairoControl rig;
          rig.control.SetPrinterObj(printer);
          rig.control.SetOrientation(orientation);
          rig.control.SetIncludeText(qv_BcOutput);
          rig.control.SetDrawUpcEanStandard(retail);
          rig.control.SetBarCodeStyle(style);
          rig.control.SetDemoInput();
          rig.control.BarcodePrint(0.5f, 0.5f);
          // The page must be finished before its file is looked for and read.
          printer->Finish();
          // When no file was written the case is kept with an empty 0x0 picture, so the list keeps
          // its length and order.
          const platform::Image image =
              std::filesystem::exists(path) ? platform::ReadPng(path) : platform::Image{};
          char name[120];
          std::snprintf(name, sizeof name, "dpi%g/%s/o%s/u%d", dpi,
                        std::string(FindStyle(style)->constant_name).c_str(), OrientationTag(orientation),
                        retail ? 1 : 0);
          cases.push_back({name, image.width, image.height, HashPixels(image)});
        }
  return cases;
}

std::string FormatPixelCases(const std::vector<PixelCase>& cases) {
  std::string text;
  char line[240];
  for (const PixelCase& c : cases) {
    // The hash is padded to 16 hexadecimal digits, so 255 is written as 00000000000000ff.
    std::snprintf(line, sizeof line, "%s %dx%d %016" PRIx64 "\n", c.name.c_str(), c.width, c.height, c.hash);
    text += line;
  }
  return text;
}

std::vector<PixelCase> ParsePixelCases(const std::string& text) {
  std::vector<PixelCase> cases;
  std::istringstream in(text);
  std::string name, size, hash;
  // Reads three words at a time and stops at the first incomplete group; line breaks count as any
  // other white space.
  while (in >> name >> size >> hash) {
    PixelCase c{name};
    std::sscanf(size.c_str(), "%dx%d", &c.width, &c.height);
    // Base 16 matches what FormatPixelCases writes; stoull throws on a word that does not start
    // with a number.
    c.hash = std::stoull(hash, nullptr, 16);
    cases.push_back(c);
  }
  return cases;
}

} // namespace quorvel::testing
