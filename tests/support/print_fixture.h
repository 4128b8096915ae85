// A new control on the headless host with a real measuring box, so that the printer ink values
// come from glyphs, and a recording printer of 600 dots per inch as its printer object.
#pragma once

#include "control/barcode.h"
#include "headless/cairo_surface.h"
#include "headless/memory_clipboard.h"
#include "headless/memory_host.h"
#include "support/host_log.h"
#include "support/recording_surface.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::testing {

// 1440 twips per inch over 600 dots.
constexpr double kPrinterTwipsPerDot = 2.4;

struct Box {
  double left, top, right, bottom;
  Colour colour;
};

// The filled boxes drawn, corners put in order.
inline std::vector<Box> BoxesOf(const RecordingSurface& surface) {
  std::vector<Box> boxes;
  for (const SurfaceCall& call : surface.Calls(SurfaceCall::kFillBox))
    boxes.push_back({std::min(call.x1, call.x2), std::min(call.y1, call.y2), std::max(call.x1, call.x2),
                     std::max(call.y1, call.y2), call.colour});
  return boxes;
}

struct PrintFixture {
  // A printer of the test's own making, or the plain recording one.
  explicit PrintFixture(std::shared_ptr<RecordingSurface> own_printer = nullptr) {
    auto surface = std::make_unique<RecordingSurface>(15, 15);
    this->surface = surface.get();
    host = std::make_unique<platform::MemoryHost>(std::move(surface), platform::CreateMeasuringBox(15, 15),
                                                  std::make_unique<platform::MemoryClipboard>());
    control = std::make_unique<BarCode>(*host);
    host->Attach(control.get());
    control->Initialize();
    control->InitProperties();
    printer = own_printer ? std::move(own_printer)
                          : std::make_shared<RecordingSurface>(kPrinterTwipsPerDot, kPrinterTwipsPerDot);
    // A character 0.1 inch wide in a cell 1/6 inch high.
    printer->char_width_pixels = 60;
    printer->text_height_pixels = 100;
    control->SetPrinterObj(printer);
  }

  std::vector<std::string> TakeLog() { return testing::TakeLog(*host); }

  // What the device pixel of the printer is in its current unit.
  double Pixel() const { return printer->ScaleX(1, platform::kUnitPixels, printer->ScaleMode()); }

  std::unique_ptr<platform::MemoryHost> host;
  std::unique_ptr<BarCode> control;
  RecordingSurface* surface = nullptr;
  std::shared_ptr<RecordingSurface> printer;
};

} // namespace quorvel::testing
