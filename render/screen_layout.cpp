#include "render/screen_layout.h"

#include "platform/surface.h"
#include "render/bars.h"
#include "render/font_scope.h"
#include "render/geometry.h"
#include "render/text.h"
#include "render/upc_ean_layout.h"
#include "symbologies/country.h"
#include "symbologies/styles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel {

namespace {

// The font shrink stops here: below one point no text is legible, and a text that still does
// not fit is drawn as it is.
constexpr float kSmallestShrunkFontPoints = 1.0f;
constexpr float kShrinkStepPoints = 0.5f;
constexpr float kLargestStepwiseShrinkPoints = 128;
constexpr double kProportionalMargin = 1.1;
constexpr int kMostProportionalJumps = 64;
constexpr double kLargestExactHalfPoints = 1 << 23;
constexpr int kMostShrinkSteps = 2 * 256;

double BarcodeLength(const ControlState& state, int pixels_per_module) {
  const double codes = static_cast<double>(state.Modules.size());
  if (IsPostalStyle(state.BarCodeStyle)) {
    const int pitch = pixels_per_module == 1 ? 3 : 5;
    return state.BorderLeft + (codes - 1) * pitch * state.TwipsPerPixelX +
           pixels_per_module * state.TwipsPerPixelX + state.BorderRight;
  }
  return state.TwipsPerPixelX * (codes * pixels_per_module) + state.BorderLeft + state.BorderRight;
}

void ShrinkFontToFit(const ControlState& state, platform::ControlHost& host) {
  platform::Surface& surface = host.ControlSurface();
  const platform::FontRef font = surface.GetFont();
  const auto too_wide = [&] { return ExtentAlong(state, host) < surface.TextWidth(state.DisplayText); };
  const auto can_shrink = [&] {
    const float next = font->Size() - kShrinkStepPoints;
    return next >= kSmallestShrunkFontPoints && next != font->Size();
  };
  if (!too_wide()) return;
  // A font far too large comes down in proportion first, to a size on its half-point steps a
  // little above where the text fits, so the steps below find what they would have found from
  // the top; beyond 2^24 points a half-point step no longer changes a float at all. A surface
  // may measure the largest fonts at a size of its own, so the proportion is taken again.
  const double start = font->Size();
  if (start > kLargestStepwiseShrinkPoints) {
    for (int jump = 0;
         jump < kMostProportionalJumps && font->Size() > kLargestStepwiseShrinkPoints && too_wide(); ++jump) {
      const double size = font->Size();
      const double width = surface.TextWidth(state.DisplayText);
      const double fitting = width > 0 && std::isfinite(width) ? size * ExtentAlong(state, host) / width : 0;
      const double target =
          std::clamp(fitting * kProportionalMargin, double{kSmallestShrunkFontPoints}, size);
      // Up to 2^23 points the half-point steps are exact in a double; above, there are none to keep.
      const double steps = std::floor((start - target) / kShrinkStepPoints);
      const double landed = start <= kLargestExactHalfPoints ? start - steps * kShrinkStepPoints : target;
      const auto next = static_cast<float>(std::max(landed, double{kSmallestShrunkFontPoints}));
      if (next >= font->Size()) break;
      font->SetSize(next);
    }
    // Too far down: back up while the next step still fits.
    for (int step = 0; step < kMostShrinkSteps && !too_wide(); ++step) {
      const float smaller = font->Size();
      const float larger = smaller + kShrinkStepPoints;
      if (larger > start || larger == smaller) return;
      font->SetSize(larger);
      if (too_wide()) {
        font->SetSize(smaller);
        return;
      }
    }
  }
  for (int step = 0; step < kMostShrinkSteps && too_wide() && can_shrink(); ++step)
    font->SetSize(font->Size() - kShrinkStepPoints);
}

} // namespace

void RenderBarcode(ControlState& state, platform::ControlHost& host) {
  if (state.Orientation == 0) return;
  platform::Surface& surface = host.ControlSurface();
  surface.Clear();
  if (!state.ValidInput) {
    // In twips, so that the cross meets the corners also after a stretched drawing.
    surface.SetScaleMode(platform::kUnitTwips);
    const double width = host.Width();
    const double height = host.Height();
    surface.Line(0, 0, width, height, 0);
    surface.Line(0, height, width, 0, 0);
    state.BarCodeOutput.clear();
    host.PropertyChanged(u"BarCodeOutput");
    return;
  }

  LookupUpcEanCountry(state, host);

  if (state.DrawUpcEanStandard && state.IncludeText != qv_None && IsUpcEanStyle(state.BarCodeStyle)) {
    RenderUpcEanStandard(state, host);
    return;
  }

  const FontSizeScope font_size(surface.GetFont());
  const int pixels_per_module = PixelsPerModule(state);
  ApplyBarcodeLength(state, host, static_cast<float>(BarcodeLength(state, pixels_per_module)));
  ShrinkFontToFit(state, host);
  MeasureTextInk(state, host, nullptr);
  EnsureMinimumExtent(state, host);

  const double across = ExtentAcross(state, host);
  const double base =
      RoundHalfEven(state.IncludeText != qv_None
                        ? across - (state.InkHeight + 4) * static_cast<double>(state.TwipsPerPixelY)
                        : across);
  // An extent no picture holds (a host's resize, say) must not overflow the conversion: held to
  // what a 32-bit length can be, which no surface draws past anyway.
  const auto saturated = [](double value) {
    return static_cast<std::int32_t>(
        std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<double>(std::numeric_limits<std::int32_t>::max())));
  };
  const std::int32_t bar_length =
      saturated(base - static_cast<double>(state.BorderTop) - static_cast<double>(state.BorderBottom));
  if (IsPostalStyle(state.BarCodeStyle))
    DrawPostalBars(state, host, pixels_per_module);
  else
    DrawBars(state, host, pixels_per_module, state.BorderTop,
             saturated(static_cast<double>(state.BorderTop) + bar_length));
  if (state.IncludeText != qv_None) DrawScreenText(state, host);
}

} // namespace quorvel
