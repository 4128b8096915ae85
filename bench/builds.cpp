// In-process costs: one build per style family, the retail layout, a picture encoded as PNG, and
// Code 128 and Code 39 builds by input length. Run through scripts/bench.
#include "control/barcode.h"
#include "headless/png.h"
#include "headless/printer_surface.h"
#include "platform/error.h"
#include "symbologies/styles.h"
#include "tests/support/cairo_control.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

using namespace quorvel;

// A control on the headless host with the command's cairo surfaces, as the tests make it.
using Rig = testing::CairoControl;

// Two inputs taken in turn, so that every write is a change and a whole build.
void Builds(benchmark::State& state, std::int32_t style, std::u16string first, std::u16string second,
            bool retail, float twips_per_pixel = 15) {
  Rig rig(twips_per_pixel);
  rig.control.SetDrawUpcEanStandard(retail);
  rig.control.SetIncludeText(qv_BcOutput);
  rig.control.SetInputAndStyle(first, style);
  if (!rig.control.ValidInput()) {
    state.SkipWithError("input rejected");
    return;
  }
  // The control already holds first, so the loop starts with second; SetBarCodeInput returns early
  // on an input equal to the current one, and nothing would be built.
  bool flip = false;
  for (auto _ : state) {
    rig.control.SetBarCodeInput((flip = !flip) ? second : first);
    benchmark::DoNotOptimize(rig.control.Picture());
  }
  state.SetItemsProcessed(state.iterations());
}

// The two styles named here get fixed digits. For the others the style has to be set before
// SetDemoInput, which picks its text by the current style.
std::u16string DemoInput(std::int32_t style) {
  if (style == qv_IdentCode) return u"12345678901";
  if (style == qv_LeitCode) return u"1234567890123";
  Rig rig;
  rig.control.SetBarCodeStyle(style);
  rig.control.SetDemoInput();
  return rig.control.BarCodeInput();
}

std::u16string Letters(std::size_t length, char16_t first) {
  std::u16string text;
  for (std::size_t i = 0; i < length; ++i)
    text += static_cast<char16_t>(first + i % 26);
  return text;
}

// One-pixel modules on a low control, so that the longest inputs still make a picture.
void ByLength(benchmark::State& state, std::int32_t style) {
  const auto length = static_cast<std::size_t>(state.range(0));
  Rig rig;
  rig.control.SetIncludeText(qv_None);
  rig.control.SetAutoSize(qv_OnePixel);
  rig.host.ResizeControl(rig.host.Width(), 150);
  // Both texts have the same length and differ at each position, so swapping them is a real change
  // that leaves the measured length alone.
  const std::u16string first = Letters(length, u'A'), second = Letters(length, u'B');
  rig.control.SetInputAndStyle(first, style);
  if (!rig.control.ValidInput()) {
    state.SkipWithError("input rejected");
    return;
  }
  // The picture is tried once outside the timed loop, so that an Error marks this length as
  // skipped instead of ending the run.
  try {
    benchmark::DoNotOptimize(rig.control.Picture());
  } catch (const Error&) {
    state.SkipWithError("picture larger than a surface holds");
    return;
  }
  bool flip = false;
  // The loop reads ValidInput and not Picture, so the time is that of the write and the rebuild it
  // sets off.
  for (auto _ : state) {
    rig.control.SetBarCodeInput((flip = !flip) ? second : first);
    benchmark::DoNotOptimize(rig.control.ValidInput());
  }
  // Gives the length as N for the linear fit that Register asks for with Complexity.
  state.SetComplexityN(state.range(0));
  // The length is multiplied by the iterations, divided by the time and then inverted, which gives
  // seconds per character: 1000 characters built 10 times in 1 ms come to 100 ns each.
  state.counters["per_char"] =
      benchmark::Counter(static_cast<double>(length),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void EncodeEan13Png(benchmark::State& state) {
  Rig rig;
  rig.control.SetInputAndStyle(u"400638133393", qv_EAN_13);
  // Built once ahead of the loop, so only the encoding is timed; BuildAndEncodeEan13Png has the
  // build inside.
  const std::shared_ptr<const platform::Image> picture = rig.control.Picture();
  for (auto _ : state)
    benchmark::DoNotOptimize(platform::EncodePng(*picture));
}

void BuildAndEncodeEan13Png(benchmark::State& state) {
  Rig rig;
  rig.control.SetInputAndStyle(u"400638133393", qv_EAN_13);
  bool flip = false;
  for (auto _ : state) {
    rig.control.SetBarCodeInput((flip = !flip) ? u"590123412345" : u"400638133393");
    benchmark::DoNotOptimize(platform::EncodePng(*rig.control.Picture()));
  }
}

// Each picture a whole file, as the command writes it.
void BuildAndWriteEan13Png(benchmark::State& state) {
  Rig rig;
  rig.control.SetInputAndStyle(u"400638133393", qv_EAN_13);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quorvel-bench-pictures";
  std::filesystem::create_directories(folder);
  bool flip = false;
  int n = 0;
  for (auto _ : state) {
    rig.control.SetBarCodeInput((flip = !flip) ? u"590123412345" : u"400638133393");
    // The names run from 0.png to 999.png and then start again, so the folder holds at most 1000
    // files however many iterations are run.
    platform::WritePng(*rig.control.Picture(), folder / (std::to_string(n++ % 1000) + ".png"));
  }
  std::filesystem::remove_all(folder);
}

// Builds of ever new inputs, as a long batch makes: the resident memory after the first ten
// thousand should not grow.
void MemoryOverManyBuilds(benchmark::State& state) {
  Rig rig;
  rig.control.SetDrawUpcEanStandard(true);
  rig.control.SetInputAndStyle(u"400638133393", qv_EAN_13);
  // This is the peak of the process, in KiB on Linux, and it does not fall when memory is freed.
  // The difference of two readings is therefore how far the peak rose between them.
  const auto resident_kib = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
  };
  const auto builds = [&](long first, long count) {
    for (long n = first; n < first + count; ++n) {
      // The step makes each number new while keeping twelve digits: n = 1 gives 400000007919, and
      // the last n of a run of 110000 stays below 401000000000.
      const std::string digits = std::to_string(400000000000L + n * 7919L);
      rig.control.SetBarCodeInput(std::u16string(digits.begin(), digits.end()));
      benchmark::DoNotOptimize(rig.control.Picture());
    }
  };
  for (auto _ : state) {
    // Warms up first, so that memory taken once and then reused is in the first reading. The
    // second call goes on from 10000 and repeats none of these inputs.
    builds(0, 10000);
    const double before = resident_kib();
    builds(10000, state.range(0));
    state.counters["peak_growth_KiB"] = resident_kib() - before;
    state.counters["host_log_entries"] = static_cast<double>(rig.host.log.size());
  }
}

// Labels printed with BarcodePrint on one page of a PDF held in memory (the page is never
// finished, so nothing is written): the cost of a label of a sheet.
void PrintLabels(benchmark::State& state, float module_cm) {
  Rig rig;
  // One surface serves all the labels of the run, so creating it is not part of the time per
  // label.
  auto printer = std::make_shared<platform::PrinterSurface>(
      platform::PrintTarget::kPdf, std::filesystem::temp_directory_path() / "quorvel-bench-never.pdf");
  rig.control.SetPrinterObj(printer);
  rig.control.SetDrawUpcEanStandard(true);
  rig.control.SetIncludeText(qv_BcOutput);
  rig.control.SetInputAndStyle(u"400638133393", qv_EAN_13);
  bool flip = false;
  for (auto _ : state)
    rig.control.BarcodePrint(1, 1, (flip = !flip) ? u"590123412345" : u"400638133393", -1, 0, module_cm);
}

// Must run before the benchmarks are started. The demo inputs are worked out here, at
// registration, so a control is built for them even when a filter later leaves the benchmark out.
// The lambdas keep pointers to the entries of Styles(), which have to stay alive until the runs
// are over.
void Register() {
  std::map<std::string, const StyleInfo*> families;
  // emplace keeps the entry already there, so each family is measured by its first style in
  // Styles().
  for (const StyleInfo& style : Styles())
    families.emplace(std::string(style.family), &style);
  for (const auto& [family, style] : families) {
    const std::u16string input = DemoInput(style->number);
    std::u16string other = input;
    // Only the last character changes: a final 1 becomes 2, and anything else becomes 1. The test
    // for empty is needed because back() has no meaning on an empty string.
    if (!other.empty()) other.back() = other.back() == u'1' ? u'2' : u'1';
    benchmark::RegisterBenchmark(("build/" + family + "/" + std::string(style->constant_name)).c_str(),
                                 [=](benchmark::State& s) { Builds(s, style->number, input, other, false); });
  }
  benchmark::RegisterBenchmark("build/retail/qv_EAN_13", [](benchmark::State& s) {
    Builds(s, qv_EAN_13, u"400638133393", u"590123412345", true);
  });
  // 30 twips a pixel is 1440 / 30 = 48 dots per inch; the default of 15 is 96.
  benchmark::RegisterBenchmark("build/retail/qv_EAN_13/48dpi", [](benchmark::State& s) {
    Builds(s, qv_EAN_13, u"400638133393", u"590123412345", true, 30);
  });
  benchmark::RegisterBenchmark("build/general/qv_EAN_13", [](benchmark::State& s) {
    Builds(s, qv_EAN_13, u"400638133393", u"590123412345", false);
  });
  benchmark::RegisterBenchmark("png/encode/qv_EAN_13", EncodeEan13Png);
  benchmark::RegisterBenchmark("png/build+encode/qv_EAN_13", BuildAndEncodeEan13Png);
  // Wall-clock time is used because waiting for the disk does not show up as processor time.
  benchmark::RegisterBenchmark("png/build+write-file/qv_EAN_13", BuildAndWriteEan13Png)->UseRealTime();
  benchmark::RegisterBenchmark("print/label/qv_EAN_13", [](benchmark::State& s) { PrintLabels(s, 0.033f); });
  benchmark::RegisterBenchmark("print/label/qv_EAN_13/0.1cm",
                               [](benchmark::State& s) { PrintLabels(s, 0.1f); });
  // The function does its own counting, so one iteration is fixed here and the argument is the
  // number of builds after the warm-up.
  benchmark::RegisterBenchmark("memory/builds-after-10000", MemoryOverManyBuilds)
      ->Arg(100000)
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  // The lengths run 10, 100, 1000, 10000 and 40000. The style is copied into the lambda because
  // the loop variable is gone by the time the benchmark runs.
  for (const auto& [name, style] :
       {std::pair{"length/qv_Code128", qv_Code128}, {"length/qv_Code39", qv_Code39}})
    benchmark::RegisterBenchmark(name, [style = style](benchmark::State& s) { ByLength(s, style); })
        ->RangeMultiplier(10)
        ->Range(10, 40000)
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
