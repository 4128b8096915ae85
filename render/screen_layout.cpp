#include "render/screen_layout.h"

#include "platform/surface.h"

namespace quorvel {

void RenderBarcode(ControlState& state, platform::ControlHost& host) {
  if (state.Orientation == 0) return;
  platform::Surface& surface = host.ControlSurface();
  surface.Clear();
  if (!state.ValidInput) {
    const double width = host.Width();
    const double height = host.Height();
    surface.Line(0, 0, width, height, 0);
    surface.Line(0, height, width, 0, 0);
    state.BarCodeOutput.clear();
    host.PropertyChanged(u"BarCodeOutput");
    return;
  }
  // The bars and the text of an accepted input come with the screen layout.
}

}  // namespace quorvel
