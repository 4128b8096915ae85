// The command's printing: the printer object for a file, where the symbol goes on the page, the
// overrides handed to BarcodePrint, and the check that the symbol lies on the page.
#pragma once

#include "apps/quorvel/options.h"
#include "control/barcode.h"
#include "headless/bounds_surface.h"
#include "headless/printer_surface.h"

#include <memory>

namespace quorvel::apps {

struct PagePoint {
  float x, y;
};

// The page of --page (millimetres unless a unit is given), A4 when left out.
platform::PageSetup ParsePageSize(const PrintRequest& request);
// A page of the kind the file name asks for; an unknown kind is a quorvel::Error. A .zpl label
// is drawn on a raster page, at 203 dots per inch unless --printer-dpi says otherwise.
std::shared_ptr<platform::PrinterSurface> CreatePrinter(const PrintRequest& request);
// Writes the file of the job: the printer's own, or the ZPL label of its raster page after the
// labels of the pages before.
void FinishPrint(platform::PrinterSurface& printer, const PrintRequest& request,
                 const std::string& labels_before = {});

// --at in the control's PrinterScaleMode units (bare numbers are taken as they are).
PagePoint ResolveAt(const PrintRequest& request, const platform::Surface& printer, std::int32_t scale_mode);
// An override in PrinterScaleMode units; 0 when not given.
float ResolveLength(const std::optional<Length>& length, const platform::Surface& printer,
                    std::int32_t scale_mode);

} // namespace quorvel::apps
