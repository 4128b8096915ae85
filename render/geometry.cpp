/*
 * Sizes the control to its barcode, taking extents along or across the bars so that callers need
 * not know whether width or height is meant. Length and thickness are applied separately, each
 * under a ResizingScope. EnsureMinimumExtent reads the ink measures kept in the state, so the text
 * must be measured before it runs.
 */
#include "render/geometry.h"

#include "platform/surface.h"
#include "symbologies/styles.h"

#include <algorithm>

namespace quorvel {

namespace {

// Holds Resizing up while the host is resized and lowers it even when a setter throws. It ends at
// False rather than at the earlier value, so scopes must not nest.
class ResizingScope {
public:
  explicit ResizingScope(ControlState& state) : state_(state) { state_.Resizing = true; }
  ~ResizingScope() { state_.Resizing = false; }
  ResizingScope(const ResizingScope&) = delete;
  ResizingScope& operator=(const ResizingScope&) = delete;

private:
  ControlState& state_;
};

} // namespace

bool IsHorizontal(const ControlState& state) {
  return state.Orientation == qv_0 || state.Orientation == qv_180;
}

float ExtentAlong(const ControlState& state, const platform::ControlHost& host) {
  return IsHorizontal(state) ? host.Width() : host.Height();
}

float ExtentAcross(const ControlState& state, const platform::ControlHost& host) {
  return IsHorizontal(state) ? host.Height() : host.Width();
}

int PixelsPerModule(const ControlState& state) {
  return state.AutoSize == qv_OnePixel ? 1 : 2;
}

void ApplyBarcodeLength(ControlState& state, platform::ControlHost& host, float length) {
  const ResizingScope resizing(state);
  platform::Surface& surface = host.ControlSurface();
  if (state.AutoSize == qv_NoAutoSize) {
    // Back to twips first, so that the axis across keeps twips after a change of orientation.
    surface.SetScaleMode(platform::kUnitTwips);
    if (IsHorizontal(state))
      surface.SetScaleWidth(length);
    else
      surface.SetScaleHeight(length);
    // The control's own size stays as it is here; the bars stretch because the surface's units do.
    return;
  }
  surface.SetScaleMode(platform::kUnitTwips);
  if (IsHorizontal(state))
    host.SetWidth(length);
  else
    host.SetHeight(length);
}

void ApplyBarcodeThickness(ControlState& state, platform::ControlHost& host, float thickness) {
  const ResizingScope resizing(state);
  if (IsHorizontal(state))
    host.SetHeight(thickness);
  else
    host.SetWidth(thickness);
}

void EnsureMinimumExtent(ControlState& state, platform::ControlHost& host) {
  const int bar_rows = TraitsOf(state.BarCodeStyle).least_bar_rows;
  double minimum = RoundHalfEven(state.TwipsPerPixelY * bar_rows);
  if (state.IncludeText != qv_None) {
    // An InkTop of 9 is held to a gap of 5, so with an InkHeight of 10 and 15 twips per pixel the
    // text adds 225 twips.
    const int gap = std::clamp<int>(state.InkTop, 2, 5);
    minimum = RoundHalfEven(minimum + (state.InkHeight + gap) * static_cast<double>(state.TwipsPerPixelY));
    if (IsUpcEanStyle(state.BarCodeStyle) && state.DrawUpcEanStandard)
      minimum = RoundHalfEven(minimum + host.ControlSurface().TextHeight(u"0"));
  }
  const double needed = minimum + state.BorderTop + state.BorderBottom;
  if (ExtentAcross(state, host) < needed) ApplyBarcodeThickness(state, host, static_cast<float>(needed));
}

} // namespace quorvel
