// A new control on the headless host with recording surfaces, initialised as a host does.
#pragma once

#include "control/barcode.h"
#include "headless/memory_clipboard.h"
#include "headless/memory_host.h"
#include "support/host_log.h"
#include "support/recording_surface.h"

#include <memory>
#include <string>
#include <vector>

namespace quorvel::testing {

// Builds a control on a memory host whose drawing surface and measuring box only record, then
// attaches and initialises it in the order a host would. Tests drive the control and look at the
// surface, the clipboard or the log afterwards.
struct ControlFixture {
  explicit ControlFixture(bool new_instance = true, float twips_per_pixel = 15) {
    auto surface = std::make_unique<RecordingSurface>(twips_per_pixel, twips_per_pixel);
    auto box = std::make_unique<RecordingSurface>(twips_per_pixel, twips_per_pixel);
    auto clip = std::make_unique<platform::MemoryClipboard>();
    // Taken before the moves below, which leave the unique_ptrs null; the host's objects are then
    // reached through these.
    this->surface = surface.get();
    this->clipboard = clip.get();
    host = std::make_unique<platform::MemoryHost>(
        std::move(surface), std::move(box), std::move(clip),
        platform::MemoryHostOptions{.twips_per_pixel_x = twips_per_pixel,
                                    .twips_per_pixel_y = twips_per_pixel});
    control = std::make_unique<BarCode>(*host);
    host->Attach(control.get());
    control->Initialize();
    if (new_instance) control->InitProperties();
  }

  std::vector<std::string> TakeLog() { return testing::TakeLog(*host); }

  // Declared before the control, which refers to it, so that the control is destroyed first.
  std::unique_ptr<platform::MemoryHost> host;
  std::unique_ptr<BarCode> control;
  RecordingSurface* surface = nullptr;
  platform::MemoryClipboard* clipboard = nullptr;
};

} // namespace quorvel::testing
