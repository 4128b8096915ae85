// The control on the headless host with cairo surfaces, as the command makes it, and property
// writes by name taken from fuzz bytes.
#pragma once

#include "control/barcode.h"
#include "control/properties.h"
#include "headless/cairo_surface.h"
#include "headless/memory_clipboard.h"
#include "headless/memory_host.h"
#include "platform/error.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/own_cache.h"

#include <memory>

namespace quorvel::fuzz {

struct FuzzControl {
  explicit FuzzControl(float twips_per_pixel = 15, float width = 4800, float height = 1200) {
    host = std::make_unique<platform::MemoryHost>(
        platform::CreateControlSurface(twips_per_pixel, twips_per_pixel),
        platform::CreateMeasuringBox(twips_per_pixel, twips_per_pixel),
        std::make_unique<platform::MemoryClipboard>(),
        platform::MemoryHostOptions{.twips_per_pixel_x = twips_per_pixel,
                                    .twips_per_pixel_y = twips_per_pixel,
                                    .width = width,
                                    .height = height});
    control = std::make_unique<BarCode>(*host);
    host->Attach(control.get());
    control->Initialize();
  }

  // A few writes of properties by name, each value as a person would type it.
  void WriteProperties(FuzzInput& input) {
    const auto properties = Properties();
    const int writes = input.Byte() % 6;
    for (int i = 0; i < writes; ++i) {
      const PropertyInfo& property = properties[input.Byte() % properties.size()];
      const std::string text = input.Text();
      if (!property.writable) continue;
      try {
        WritePropertyByName(*control, property.name, ParsePropertyValue(property, text));
      } catch (const Error&) {
      }
    }
  }

  std::unique_ptr<platform::MemoryHost> host;
  std::unique_ptr<BarCode> control;
};

} // namespace quorvel::fuzz
