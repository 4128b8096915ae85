// A headless host for rendering tests: a recording control surface, a measuring box whose ink
// rows are set by the test, and a memory clipboard.
#pragma once

#include "core/state.h"
#include "headless/memory_clipboard.h"
#include "headless/memory_host.h"
#include "support/recording_surface.h"

#include <memory>
#include <set>
#include <vector>

namespace quorvel::testing {

// Every glyph leaves ink in the rows from first_ink_row to last_ink_row, but for blank_rows.
class InkBox : public RecordingSurface {
public:
  using RecordingSurface::RecordingSurface;
  // x is ignored, so a row has ink over its whole width or none. y is cut to a whole row: 3.7
  // falls in row 3.
  Colour Point(double, double y) const override {
    const int row = static_cast<int>(y);
    const bool ink = row >= first_ink_row && row <= last_ink_row && !blank_rows.contains(row);
    return ink ? 0 : BackColor();
  }
  // In a cell of 15 rows the defaults leave 3 blank rows, 9 of ink and 3 blank ones. A first row
  // beyond the last gives no ink.
  int first_ink_row = 3;
  int last_ink_row = 11;
  std::set<int> blank_rows;
};

// The raw pointers are taken before the holders are moved into host, which keeps the concrete
// types within a test's reach. Members are initialised in the order they are declared, so the
// holders must stay above the pointers and the pointers above host.
struct RenderRig {
  explicit RenderRig(float width = 4800, float height = 3600, float twips_per_pixel = 15)
      : surface_holder(std::make_unique<RecordingSurface>(twips_per_pixel, twips_per_pixel)),
        box_holder(std::make_unique<InkBox>(twips_per_pixel, twips_per_pixel)),
        clipboard_holder(std::make_unique<platform::MemoryClipboard>()), surface(surface_holder.get()),
        box(box_holder.get()), clipboard(clipboard_holder.get()),
        host(std::move(surface_holder), std::move(box_holder), std::move(clipboard_holder),
             {.twips_per_pixel_x = twips_per_pixel,
              .twips_per_pixel_y = twips_per_pixel,
              .width = width,
              .height = height}) {
    box->SetExtent(5000, 5000);
    // The same value as the host's, so that sizes worked out from the state agree with the
    // surfaces.
    state.TwipsPerPixelX = state.TwipsPerPixelY = twips_per_pixel;
    state.Orientation = qv_0;
    state.ValidInput = true;
    state.BarCodeStyle = qv_Code39;
    state.AutoSize = qv_TwoPixels;
    state.IncludeText = qv_None;
    state.TextAlignment = qv_Justify;
    state.PrinterScaleMode = qv_Centimeters;
    state.PrinterLineWidth = 0.035f;
  }

  std::vector<SurfaceCall> Boxes() const { return surface->Calls(SurfaceCall::kFillBox); }
  std::vector<SurfaceCall> Prints() const { return surface->Calls(SurfaceCall::kPrint); }

  // Empty once the constructor has run; tests go through surface, box and clipboard.
  std::unique_ptr<RecordingSurface> surface_holder;
  std::unique_ptr<InkBox> box_holder;
  std::unique_ptr<platform::MemoryClipboard> clipboard_holder;
  RecordingSurface* surface;
  InkBox* box;
  platform::MemoryClipboard* clipboard;
  platform::MemoryHost host;
  ControlState state;
};

} // namespace quorvel::testing
