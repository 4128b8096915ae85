// BarcodePrint on the printer objects: target, page, units, overrides and input from the bytes.
#include "core/text.h"
#include "headless/printer_surface.h"
#include "symbologies/styles.h"
#include "tests/fuzz/fuzz_control.h"

#include <filesystem>
#include <unistd.h>

using namespace quorvel;

namespace {

// Pages mostly of label size, so that a run spends its time in the layout, not in painting.
double PageMillimetres(fuzz::FuzzInput& input) {
  const std::uint8_t kind = input.Byte();
  // Kinds below 0xE0 give whole sizes from 5 to 124 mm, so 130 gives 5 + 10 = 15; the rest take
  // any double, zero, negative and NaN included.
  if (kind < 0xE0) return 5 + kind % 120;
  return input.Real();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  static const std::filesystem::path folder = std::filesystem::temp_directory_path();
  constexpr platform::PrintTarget kTargets[] = {platform::PrintTarget::kPng, platform::PrintTarget::kPdf,
                                                platform::PrintTarget::kSvg,
                                                platform::PrintTarget::kPostScript};
  constexpr const char* kExtensions[] = {".png", ".pdf", ".svg", ".ps"};
  const std::uint8_t target = input.Byte() % 4;
  platform::PageSetup page;
  page.width_mm = PageMillimetres(input);
  page.height_mm = PageMillimetres(input);
  const std::uint8_t dpi_kind = input.Byte();
  // Ordinary resolutions are even numbers from 72 to 518: a byte of 100 gives 272.
  page.dots_per_inch = dpi_kind < 0xE0 ? 72 + dpi_kind * 2 : input.Real();
  // The process id keeps fuzzers running side by side from writing and removing each other's file.
  const auto path = folder / ("quorvel-print-fuzz-" + std::to_string(::getpid()) + kExtensions[target]);

  fuzz::FuzzControl f;
  try {
    auto printer = std::make_shared<platform::PrinterSurface>(kTargets[target], path, page);
    f.control->InitProperties();
    f.control->SetPrinterObj(printer);
    f.control->Show();
    f.WriteProperties(input);
    // Units run from 0 to 8; the inner catch lets a refused one go on to the printing instead of
    // ending the run.
    const std::int32_t printer_unit = input.Byte() % 9;
    try {
      printer->SetScaleMode(printer_unit);
    } catch (const Error&) {
    }
    f.control->SetPrinterScaleMode(5 + input.Byte() % 3);
    const auto styles = Styles();
    const std::uint8_t style_byte = input.Byte();
    // Bytes from 0xF0 up pass -1 in place of a number from the style table.
    const std::int32_t style = style_byte < 0xF0 ? styles[style_byte % styles.size()].number : -1;
    const auto x = static_cast<float>(input.Real());
    const auto y = static_cast<float>(input.Real());
    const auto height = static_cast<float>(input.Real());
    const auto line_width = static_cast<float>(input.Real());
    const std::int32_t ratio = input.Byte() % 4;
    const bool finish = input.Byte() & 1;
    // Rest takes every byte left, so it has to be the last read; the other arguments were read
    // into locals first because C++ does not fix the order in which arguments are evaluated.
    f.control->BarcodePrint(x, y, platform::FromUtf8(input.Rest()), style, height, line_width, ratio);
    if (finish) printer->Finish();
  } catch (const Error&) {
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return 0;
}
