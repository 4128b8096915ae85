/*
 * Turns the module string into filled boxes on the control's surface. DrawBars collapses Modules
 * to run lengths, walks them as alternating bars and spaces, and has Modules back in place before
 * it adds the bearer bars; DrawPostalBars reads one code per bar straight from Modules. Both lay
 * their boxes out in the unrotated frame and send them through RotateLine just before filling, so
 * the surface's scale must be set before either is called.
 */
#include "render/bars.h"

#include "platform/surface.h"
#include "render/geometry.h"
#include "symbologies/styles.h"

namespace quorvel {

namespace {

// The run string stands in Modules only while the bars are drawn.
class RunsScope {
public:
  // The copy is taken in the initializer list, before the body overwrites Modules; the destructor
  // puts it back even when a drawing call throws.
  explicit RunsScope(ControlState& state) : state_(state), modules_(state.Modules) { ModulesToRuns(state_); }
  ~RunsScope() { state_.Modules = std::move(modules_); }
  RunsScope(const RunsScope&) = delete;
  RunsScope& operator=(const RunsScope&) = delete;

private:
  ControlState& state_;
  std::u16string modules_;
};

// The coordinates come by value, so the mapping changes these copies and the caller keeps its
// unrotated ones.
void FillMapped(const ControlState& state, platform::ControlHost& host, std::int32_t x1, std::int32_t y1,
                std::int32_t x2, std::int32_t y2) {
  RotateLine(state, host, x1, y1, x2, y2);
  host.ControlSurface().FillBox(x1, y1, x2, y2, state.BarsColor);
}

} // namespace

// For "1101" the search for '0' stops at 2, then the search for '1' at 1, and the rest has length
// 1: the codes are 2, 1, 1. The view reads Modules throughout, so the result is assigned only
// after the loop.
void ModulesToRuns(ControlState& state) {
  std::u16string_view rest = state.Modules;
  char16_t ends_run = !rest.empty() && rest.front() == u'0' ? u'1' : u'0';
  std::u16string runs;
  for (std::size_t found = rest.find(ends_run); found != std::u16string_view::npos;
       found = rest.find(ends_run)) {
    runs.push_back(static_cast<char16_t>(found));
    rest.remove_prefix(found);
    ends_run = ends_run == u'0' ? u'1' : u'0';
  }
  runs.push_back(static_cast<char16_t>(rest.size()));
  state.Modules = std::move(runs);
}

void RotateLine(const ControlState& state, platform::ControlHost& host, std::int32_t& x1, std::int32_t& y1,
                std::int32_t& x2, std::int32_t& y2) {
  // The inner extent in the surface's units rather than the outer extent in twips: the same in
  // twips, and without auto-size the axis along the barcode is scaled to the layout's length.
  const platform::Surface& surface = host.ControlSurface();
  const double width = surface.ScaleWidth();
  const double height = surface.ScaleHeight();
  const auto map = [&](std::int32_t& x, std::int32_t& y) {
    // Both inputs are saved first, because x is overwritten before y is computed from the old x. A
    // turn can swap the corners: under qv_90 the smaller x gives the larger y.
    const double u = x, v = y;
    switch (state.Orientation) {
    case qv_0:
      return;
    case qv_90:
      x = RoundToInt32(v), y = RoundToInt32(height - u - 1);
      return;
    case qv_180:
      x = RoundToInt32(width - u - 1), y = RoundToInt32(height - v - 1);
      return;
    case qv_270:
      x = RoundToInt32(width - v - 1), y = RoundToInt32(u);
      return;
    default:
      x = 0, y = 0;
    }
  };
  const bool second_point = x2 != kNoSecondPoint;
  map(x1, y1);
  if (second_point) map(x2, y2);
}

void DrawBars(ControlState& state, platform::ControlHost& host, int pixels_per_module, std::int32_t top,
              std::int32_t bottom) {
  const double twips_per_pixel = state.TwipsPerPixelX;
  {
    const RunsScope runs(state);
    std::int32_t x = state.BorderLeft;
    bool bar = true;
    for (const char16_t run : state.Modules) {
      if (run == 0) continue; // an empty module string has one run of no modules
      const int pixels = run * pixels_per_module;
      // The far edge is the start of the run's last pixel, not of the next run. Three modules at 2
      // pixels and 15 twips per pixel give x2 = x + 75, while the next run starts at x + 90.
      std::int32_t x1 = x, y1 = top, x2 = RoundToInt32((pixels - 1) * twips_per_pixel + x), y2 = bottom;
      RotateLine(state, host, x1, y1, x2, y2);
      if (bar) host.ControlSurface().FillBox(x1, y1, x2, y2, state.BarsColor);
      bar = !bar;
      x = RoundToInt32(x + pixels * twips_per_pixel);
    }
  }
  if (TraitsOf(state.BarCodeStyle).bearer) {
    // Over the whole length of the surface, borders included.
    const platform::Surface& surface = host.ControlSurface();
    const std::int32_t length =
        RoundToInt32(IsHorizontal(state) ? surface.ScaleWidth() : surface.ScaleHeight());
    const double rows = 3 * static_cast<double>(state.TwipsPerPixelY);
    FillMapped(state, host, 0, top, length, RoundToInt32(rows + top));
    FillMapped(state, host, 0, RoundToInt32(bottom - rows), length, bottom);
  }
}

void DrawPostalBars(ControlState& state, platform::ControlHost& host, int pixels_per_module) {
  const double pixel_rows = state.TwipsPerPixelY;
  // Must stay equal to the pitch BarcodeLength uses, or the bars no longer fill the length the
  // control was given.
  const double pitch = (pixels_per_module == 1 ? 3 : 5) * static_cast<double>(state.TwipsPerPixelX);
  std::int32_t x = state.BorderLeft;
  for (const char16_t code : state.Modules) {
    std::int32_t upper = 0;
    std::int32_t lower = 0;
    if (!TraitsOf(state.BarCodeStyle).four_states) {
      // With two states, '0' is the short bar, from row 6 to row 11; other codes start at row 0.
      upper = code != u'0' ? 0 : RoundToInt32(6 * pixel_rows);
      lower = RoundToInt32(11 * pixel_rows);
    } else {
      // With four states, '1' and '3' reach up to row 0 and '2' and '3' down to row 18, so '3' is
      // the full bar and other codes keep rows 7 to 11.
      upper = code == u'1' || code == u'3' ? 0 : RoundToInt32(7 * pixel_rows);
      lower = RoundToInt32((code == u'2' || code == u'3' ? 18 : 11) * pixel_rows);
    }
    FillMapped(state, host, x, state.BorderTop + upper,
               RoundToInt32((pixels_per_module - 1) * static_cast<double>(state.TwipsPerPixelX) + x),
               state.BorderTop + lower);
    x = RoundToInt32(x + pitch);
  }
}

} // namespace quorvel
