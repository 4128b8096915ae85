// The module a print job uses: a whole number of dots on a raster page, and the largest that fits
// its label with --fit.
#pragma once

#include "apps/quorvel/options.h"
#include "control/barcode.h"
#include "headless/bounds_surface.h"
#include "headless/printer_surface.h"

#include <optional>
#include <string>

namespace quorvel::apps {

// Beyond any label: the most dots a module, or a bar reduction, may have.
constexpr int kMostDotsAModule = 4096;

// A whole number of dots from low to kMostDotsAModule; else a CLI::ValidationError.
int ParseDots(const std::string& option, const std::string& text, int low);

struct PrintModule {
  float module = 0; // PrinterScaleMode units for BarcodePrint; 0 leaves the control's own
  std::string note; // how an asked module was changed to whole dots; empty when it was not
  // Where the symbol falls at the page's corner with this module, when the search measured it last.
  std::optional<Extent> drawn;
};

// --dots, else --print-module, else the control's PrinterLineWidth; on a raster page rounded to
// the nearest whole number of dots, at least one.
PrintModule ChooseModule(const PrintRequest& request, const BarCode& control,
                         const platform::PrinterSurface& printer);

// The largest module (whole dots on a raster page) with which the symbol, its text and its quiet
// zones fit width_mm x height_mm, measured through bounds without drawing. A symbol that does
// not fit at one dot (or at all) is a quorvel::Error.
//
// A search may be handed the span it ended in before (labels of one sheet): where the new symbol
// fits at its low end and not at its high end, every step of the search would decide as before
// (what fits grows with the module), so the same module comes out of two measures.
struct FitSpan {
  bool any = false;
  bool raster = false;
  std::int32_t mode = 0;
  double width_mm = 0, height_mm = 0, low = 0, high = 0;
};
PrintModule FitModule(const PrintRequest& request, BarCode& control, BoundsSurface& bounds,
                      const platform::PrinterSurface& printer, double width_mm, double height_mm,
                      FitSpan* span = nullptr);

// A bar reduction leaves every bar at least one dot: less than the module's dots, else a
// quorvel::Error. module in PrinterScaleMode units, 0 for the control's own.
void CheckBarReduction(const PrintRequest& request, const BarCode& control,
                       const platform::PrinterSurface& printer, float module);

// The quiet zone before and after the symbol's bars, in modules.
double QuietZoneModules(std::int32_t style);

} // namespace quorvel::apps
