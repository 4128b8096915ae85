// A new control on the headless host with the cairo surfaces the command uses, shown once.
#pragma once

#include "control/barcode.h"
#include "headless/cairo_surface.h"
#include "headless/memory_clipboard.h"
#include "headless/memory_host.h"

#include <memory>

namespace quorvel::testing {

struct CairoControl {
  explicit CairoControl(float twips_per_pixel = 15)
      : host(platform::CreateControlSurface(twips_per_pixel, twips_per_pixel),
             platform::CreateMeasuringBox(twips_per_pixel, twips_per_pixel),
             std::make_unique<platform::MemoryClipboard>(),
             {.twips_per_pixel_x = twips_per_pixel, .twips_per_pixel_y = twips_per_pixel}),
        control(host) {
    host.Attach(&control);
    control.Initialize();
    control.InitProperties();
    control.Show();
  }
  platform::MemoryHost host;
  BarCode control;
};

} // namespace quorvel::testing
