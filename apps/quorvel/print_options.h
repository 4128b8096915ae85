// The command's printing options: the printer object for a file, where the symbol goes on the
// page and the overrides handed to BarcodePrint.
#pragma once

#include "platform/printer_surface.h"

#include <memory>
#include <string>

namespace quorvel::apps {

struct PrintOptions {
  std::string file;         // --print: its extension names the kind of page
  double dots_per_inch = 0; // --printer-dpi; 0: 300 for PNG, 1200 for the documents
  std::string at = "0,0";   // --at X,Y in PrinterScaleMode units
  std::string page;         // --page WxH in millimetres; empty: A4
  float height = 0;         // --print-height; 0 leaves PrinterBarcodeHeight
  float module = 0;         // --print-module; 0 leaves PrinterLineWidth
  int ratio = -1;           // --print-ratio; -1 leaves WideNarrowRatio
};

struct PagePoint {
  float x, y;
};

// "X,Y"; anything else is a CLI::ValidationError of --at.
PagePoint ParsePagePoint(const std::string& text);
// "WxH" in millimetres, both positive; anything else is a CLI::ValidationError of --page.
platform::PageSetup ParsePageSize(const std::string& text);
// A page of the kind the file name asks for; an unknown kind is a quorvel::Error.
std::shared_ptr<platform::PrinterSurface> CreatePrinter(const PrintOptions& options);

} // namespace quorvel::apps
