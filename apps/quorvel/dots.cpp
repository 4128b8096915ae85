/*
 * Chooses the narrow bar's width for a print job and guards it against bar reduction. ChooseModule
 * settles a module that was asked for, while FitModule searches for the largest one whose measured
 * symbol stays within a box. Both treat a raster page in whole dots and a vector page in
 * continuous lengths, and both return the module in the control's PrinterScaleMode units. The
 * search rests on Measure, which runs BarcodePrint against a bounds surface and adds the quiet
 * zones.
 */
#include "apps/quorvel/dots.h"

#include "apps/quorvel/print_options.h"
#include "core/state.h"
#include "headless/whole_dots.h"
#include "platform/error.h"
#include "symbologies/styles.h"

#include <CLI/Error.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvel::apps {

namespace {

// The search for a vector page's module stops at this fraction of it.
constexpr double kFitPrecision = 1e-6;
// Quiet zones in modules. EAN and UPC need 11 before and 7 after, but their first digit stands in
// the zone before, inside what is measured; ITF's bearer frame holds its zones.
constexpr double kQuietZone = 10;
constexpr double kRetailQuietZone = 7;

bool Raster(const platform::PrinterSurface& printer) {
  return printer.Target() == platform::PrintTarget::kPng;
}

// snprintf cuts a result longer than the buffer and still ends it with a null.
std::string Format(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// What the symbol needs with the module m (PrinterScaleMode units), quiet zones included, in mm.
struct Need {
  // These include the quiet zones; drawn below is the bare extent, without them.
  double width, height;
  Extent drawn;
};

Need Measure(const PrintRequest& request, BarCode& control, BoundsSurface& bounds,
             const platform::PrinterSurface& printer, float module) {
  const std::int32_t mode = control.PrinterScaleMode();
  bounds.Begin(false);
  control.BarcodePrint(0, 0, u"", -1, ResolveLength(request.height, printer, mode), module, request.ratio);
  const Extent drawn = bounds.Drawn();
  bounds.Begin(true);
  if (!control.ValidInput() || drawn.Empty()) throw Error("--fit: there is no symbol to fit");
  // One zone on each side, scaled to millimetres: a 0.33 mm module with zones of 7 adds 2 * 7 *
  // 0.33 = 4.62 mm.
  const double quiet =
      2 * QuietZoneModules(control.BarCodeStyle()) * printer.ScaleX(module, mode, platform::kUnitMillimeters);
  // At 90 or 270 degrees the zones lie above and below the symbol, so they count towards its
  // height.
  const bool across = control.Orientation() == qv_90 || control.Orientation() == qv_270;
  return {drawn.Width() + (across ? 0 : quiet), drawn.Height() + (across ? quiet : 0), drawn};
}

} // namespace

int ParseDots(const std::string& option, const std::string& text, int low) {
  const double dots = ParseBoundedNumber(option, text, low, kMostDotsAModule);
  // The bounded parse accepts fractions, so 2.5 is stopped here instead of being cut to 2 by the
  // cast.
  if (dots != std::floor(dots))
    throw CLI::ValidationError(option, "wants whole dots, not \"" + Shortened(text) + "\"");
  return static_cast<int>(dots);
}

void CheckBarReduction(const PrintRequest& request, const BarCode& control,
                       const platform::PrinterSurface& printer, float module) {
  if (request.bar_reduction == 0) return;
  const double dots = RoundHalfEven(printer.ScaleX(module > 0 ? module : control.PrinterLineWidth(),
                                                   control.PrinterScaleMode(), platform::kUnitPixels));
  // Equality is refused too: with a module of 3 dots a reduction of 2 leaves one dot, and 3 leaves
  // none.
  if (request.bar_reduction >= dots)
    throw Error("--bar-reduction " + std::to_string(request.bar_reduction) + " leaves nothing of a bar " +
                Format("%g", dots) + (dots == 1 ? " dot" : " dots") + " wide; nothing was printed");
}

double QuietZoneModules(std::int32_t style) {
  if (TraitsOf(style).bearer || IsPostalStyle(style)) return 0;
  return IsUpcEanStyle(style) ? kRetailQuietZone : kQuietZone;
}

PrintModule ChooseModule(const PrintRequest& request, const BarCode& control,
                         const platform::PrinterSurface& printer) {
  const std::int32_t mode = control.PrinterScaleMode();
  // Whole dots asked for take precedence over a module length and need no rounding or note.
  if (request.dots > 0)
    return {static_cast<float>(printer.ScaleX(request.dots, platform::kUnitPixels, mode)), {}, {}};
  const float asked = ResolveLength(request.module, printer, mode);
  // On a vector page a zero is passed on, which leaves the control its own line width.
  if (!Raster(printer)) return {asked, {}, {}};
  const double module = asked > 0 ? asked : control.PrinterLineWidth();
  const double dpi = printer.DotsPerInch();
  // A length with its unit counts from what was typed, not from the control's single precision.
  const double exact = request.module && request.module->HasUnit()
                           ? request.module->Millimetres() / kMillimetresPerInch * dpi
                           : printer.ScaleX(module, mode, platform::kUnitPixels);
  const auto [dots, whole, changed] = platform::RoundToWholeDots(exact);
  // When rounding changes nothing, the asked value is returned as it was, including the zero for
  // the control's own width.
  if (!changed) return {asked, {}, {}};
  // For 0.33 mm at 300 dpi, 0.33 / 25.4 * 300 is 3.898 dots, so 4 are printed and the note ends in
  // 0.339 mm.
  const std::string note =
      "module " + Format("%.4g", printer.ScaleX(module, mode, platform::kUnitMillimeters)) + " mm is " +
      Format("%.3f", dots) + " dots at " + Format("%g", dpi) + " dpi: printing " + Format("%g", whole) +
      (whole == 1 ? " dot = " : " dots = ") + Format("%.3f", platform::MillimetresOfDots(whole, dpi)) + " mm";
  return {static_cast<float>(printer.ScaleX(whole, platform::kUnitPixels, mode)), note, {}};
}

// Bisects between a module that fits and one taken as too large, and returns the lower end, so the
// answer has itself been measured as fitting. A span from an earlier call is tried first and, if
// its ends no longer decide the same way, the full search runs and overwrites it.
PrintModule FitModule(const PrintRequest& request, BarCode& control, BoundsSurface& bounds,
                      const platform::PrinterSurface& printer, double width_mm, double height_mm,
                      FitSpan* span) {
  const std::int32_t mode = control.PrinterScaleMode();
  Extent last;
  const auto fits = [&](double module) {
    const Need need = Measure(request, control, bounds, printer, static_cast<float>(module));
    // Holds the extent of the latest measure, whether or not it fitted, so it may be returned only
    // when the chosen module was measured last.
    last = need.drawn;
    // The tiny slack keeps floating-point rounding from refusing a symbol exactly as large as the
    // box.
    return need.width <= width_mm + 1e-9 && need.height <= height_mm + 1e-9;
  };
  const auto too_small = [&](const std::string& least) {
    return Error("--fit: the symbol does not fit " + Format("%.1f", width_mm) + " x " +
                 Format("%.1f", height_mm) + " mm even at " + least + "; nothing was printed");
  };
  const bool raster = Raster(printer);
  const auto units = [&](double dots) { return printer.ScaleX(dots, platform::kUnitPixels, mode); };
  const auto same_span = [&] {
    // Old ends mean something only for the same page kind, scale mode and box; a change in one of
    // them forces a full search.
    return span && span->any && span->raster == raster && span->mode == mode && span->width_mm == width_mm &&
           span->height_mm == height_mm;
  };
  const auto keep = [&](double low, double high) {
    if (span) *span = {true, raster, mode, width_mm, height_mm, low, high};
  };
  if (raster) {
    // The low end measured last, so that its extent is handed on.
    if (same_span() && (span->high >= kMostDotsAModule || !fits(units(span->high))) && fits(units(span->low)))
      return {static_cast<float>(units(span->low)), {}, last};
    if (!fits(units(1))) throw too_small("one dot a module");
    int low = 1, high = kMostDotsAModule; // low fits; high is beyond any label
    // Low always fits, and high either failed or is the untested cap, so the span closes in at
    // most twelve halvings.
    while (high - low > 1) {
      const int middle = (low + high) / 2;
      (fits(units(middle)) ? low : high) = middle;
    }
    keep(low, high);
    // No extent is handed on, because the last middle measured may have been one that did not fit.
    return {static_cast<float>(units(low)), {}, {}};
  }
  if (same_span() && !fits(span->high) && fits(span->low)) return {static_cast<float>(span->low), {}, last};
  // The width grows with the module: halve the span between what fits and what does not.
  double low = printer.ScaleX(1e-3, platform::kUnitMillimeters, mode);
  // Starts with a single module as wide as the box's longer side, far more than a symbol of many
  // modules can fit.
  double high = printer.ScaleX(std::max(width_mm, height_mm), platform::kUnitMillimeters, mode);
  if (!fits(low)) throw too_small("a module of 0.001 mm");
  // The tolerance is relative, so small and large modules are found to the same proportion.
  while (high - low > kFitPrecision * high) {
    const double middle = (low + high) / 2;
    (fits(middle) ? low : high) = middle;
  }
  keep(low, high);
  return {static_cast<float>(low), {}, {}};
}

} // namespace quorvel::apps
