// The facade and the C API, driven alike by one list of calls, with an oracle: the C++ symbol, its
// copy (a store round trip, as --save then --load) and its C twin give the same answer to every
// call and draw the same pixels, or refuse alike.
#include "api/quorvel.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/own_cache.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <quorvel/quorvel.h>
#include <string>
#include <string_view>
#include <vector>

using namespace quorvel;

namespace {

// The writable properties, so that most calls reach a property rather than its name check.
constexpr std::array<std::string_view, 27> kProperties = {"Add0ToInt25",
                                                          "AutoSize",
                                                          "BackColor",
                                                          "BarCodeInput",
                                                          "BarCodeStyle",
                                                          "BarsColor",
                                                          "BorderBottom",
                                                          "BorderLeft",
                                                          "BorderRight",
                                                          "BorderTop",
                                                          "CodabarEnd",
                                                          "CodabarStart",
                                                          "Code11CheckCharacters",
                                                          "ConvertUPCAtoE",
                                                          "ConvertUPCEtoA",
                                                          "DrawUpcEanStandard",
                                                          "Enabled",
                                                          "Font",
                                                          "IncludeText",
                                                          "Orientation",
                                                          "PrinterBarcodeHeight",
                                                          "PrinterFont",
                                                          "PrinterLineWidth",
                                                          "PrinterScaleMode",
                                                          "TextAlignment",
                                                          "UseCheckCode",
                                                          "WideNarrowRatio"};

[[noreturn]] void Differ(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "the doors differ on %s: \"%.200s\" against \"%.200s\"\n", what, a.c_str(), b.c_str());
  std::abort();
}

// What a call answered: its error text, or empty.
template <typename Call> std::string Refusal(Call call) {
  try {
    call();
  } catch (const Error& e) {
    return e.what() ? std::string(e.what()) + " " : " ";
  }
  return "";
}

std::string CRefusal(int status) {
  if (status == QUORVEL_ERROR) return std::string(quorvel_last_error()) + " ";
  return "";
}

// The picture as PNG bytes, or the refusal.
std::string PictureOf(const Symbol& symbol) {
  std::vector<std::uint8_t> bytes;
  const std::string refused = Refusal([&] { bytes = symbol.Picture("png"); });
  return refused.empty() ? std::string(bytes.begin(), bytes.end()) : "refused: " + refused;
}

std::string PictureOf(quorvel_symbol* symbol) {
  unsigned char* bytes = nullptr;
  std::size_t size = 0;
  const int status = quorvel_symbol_picture(symbol, "png", &bytes, &size);
  if (status == QUORVEL_ERROR) return "refused: " + CRefusal(status);
  std::string picture(reinterpret_cast<const char*>(bytes), size);
  quorvel_free(bytes);
  return picture;
}

void Same(const char* what, const std::string& a, const std::string& b) {
  if (a != b)
    Differ(what, a.size() > 300 ? "(" + std::to_string(a.size()) + " bytes)" : a,
           b.size() > 300 ? "(" + std::to_string(b.size()) + " bytes)" : b);
}

// The facade's reason as C gives it: its closing advice on a UPC-A number names C's ways out,
// and nothing else of it changes.
std::string InCTerms(std::string reason) {
  constexpr std::string_view kFacade = "use Symbol::FromNumber, or Symbol::AsControlInput for this reading";
  constexpr std::string_view kC =
      "use quorvel_symbol_from_number, or quorvel_symbol_new_control_input for this reading";
  if (reason.ends_with(kFacade)) reason.replace(reason.size() - kFacade.size(), kFacade.size(), kC);
  return reason;
}

// C's texts end at their first NUL, so both doors are given that much.
std::string CText(fuzz::FuzzInput& input) {
  std::string text = input.Text();
  text.resize(std::strlen(text.c_str()));
  return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::string style = CText(input);
  const std::string text = CText(input);

  std::optional<Symbol> symbol;
  const std::string refused = Refusal([&] { symbol.emplace(style, text); });
  quorvel_symbol* twin = quorvel_symbol_new(style.c_str(), text.c_str());
  if (!symbol || !twin) {
    if (symbol || twin) Differ("making the symbol", refused, twin ? "" : quorvel_last_error());
    return 0;
  }

  // At most a few calls: each rebuild of a long input costs.
  for (int calls = 0; calls < 8; ++calls) {
    const std::uint8_t call = input.Byte();
    if (call == 0) break;
    switch (call % 5) {
    case 0: {
      const std::string name(kProperties[input.Byte() % kProperties.size()]);
      const std::string value = CText(input);
      Same(name.c_str(), Refusal([&] { symbol->Set(name, value); }),
           CRefusal(quorvel_symbol_set(twin, name.c_str(), value.c_str())));
      break;
    }
    case 1: {
      const std::int32_t width = input.Int32(), height = input.Int32();
      Same("the resize", Refusal([&] { symbol->Resize(width, height); }),
           CRefusal(quorvel_symbol_resize(twin, width, height)));
      break;
    }
    case 2: {
      const std::string value = CText(input);
      symbol->SetData(value);
      quorvel_symbol_set_data(twin, value.c_str());
      break;
    }
    case 3: {
      const std::string value = CText(input);
      Same("the style", Refusal([&] { symbol->SetStyle(value); }),
           CRefusal(quorvel_symbol_set_style(twin, value.c_str())));
      break;
    }
    case 4: {
      PrintSettings settings;
      settings.x_mm = input.Real(), settings.y_mm = input.Real();
      settings.module_mm = input.Real(), settings.height_mm = input.Real();
      quorvel_print_settings c_settings = quorvel_print_defaults();
      c_settings.x_mm = settings.x_mm, c_settings.y_mm = settings.y_mm;
      c_settings.module_mm = settings.module_mm, c_settings.height_mm = settings.height_mm;
      std::vector<std::uint8_t> page;
      const std::string page_refused = Refusal([&] { page = symbol->PrintBytes("pdf", settings); });
      unsigned char* bytes = nullptr;
      std::size_t length = 0;
      const int status = quorvel_symbol_print_bytes(twin, "pdf", &c_settings, &bytes, &length);
      Same("the print", page_refused, CRefusal(status));
      // A print that was made is a page; one refused or rejected made nothing.
      if (status == QUORVEL_OK && length == 0) Differ("the print", "a page", "no bytes");
      if (status != QUORVEL_OK && !page.empty()) Differ("the print", "no page", "a page");
      quorvel_free(bytes);
      break;
    }
    }
  }

  const std::string picture = PictureOf(*symbol);
  Same("the twin's picture", picture, PictureOf(twin));
  Same("the twin's outputs", symbol->Output() + "|" + InCTerms(symbol->Reason()),
       std::string(quorvel_symbol_output(twin)) + "|" + quorvel_symbol_reason(twin));
  // The copy is the store round trip; a copy of the copy shows that it holds.
  const Symbol copy(*symbol);
  Same("the copy's picture", picture, PictureOf(copy));
  Same("the copy's validity", symbol->Valid() ? "valid" : "rejected", copy.Valid() ? "valid" : "rejected");
  Same("the copy's copy's picture", picture, PictureOf(Symbol(copy)));
  quorvel_symbol_free(twin);
  return 0;
}
