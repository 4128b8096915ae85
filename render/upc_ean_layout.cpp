/*
 * Lays out and draws a UPC/EAN symbol with its digits on the control's surface.
 * RenderUpcEanStandard settles the font size first, then the ink measures taken with that font,
 * and from these the bar length and the total length. Both drawing steps get the same symbol
 * start, label shift and bar length, so digits and bars line up. Positions begin as module counts,
 * become pixels in LayoutOf and are multiplied by the twips per pixel when drawn; the ink values
 * in the state count pixels too.
 */
#include "render/upc_ean_layout.h"

#include "platform/surface.h"
#include "render/bars.h"
#include "render/font_scope.h"
#include "render/geometry.h"
#include "render/retail_text.h"
#include "render/text.h"

#include <string>
#include <string_view>

namespace quorvel {

namespace {

// Positions and widths in pixels from the symbol's start, for p pixels per module.
struct RetailLayout {
  const RetailGeometry& modules;
  int first_group, second_group, group_width, trailing_at, add_on_at;
};

// The style must be one with a retail entry, since its pointer is dereferenced here. The added 1
// and 3 are pixels and do not grow with p: 95 main modules at p = 2 put the trailing digit at 96 *
// 2 + 3 = 195.
RetailLayout LayoutOf(std::int32_t style, int p) {
  const RetailGeometry& g = *TraitsOf(style).retail;
  return {g,
          g.first_group * p + 1,
          g.second_group * p + 1,
          g.group_span * p,
          (g.main_modules + 1) * p + 3,
          p == 1 ? g.add_on_at_one_pixel : g.add_on_at * p};
}

class RetailPainter {
public:
  RetailPainter(ControlState& state, platform::ControlHost& host)
      : state_(state), host_(host), surface_(host.ControlSurface()) {}

  void Print(double x, double y, std::u16string_view text) {
    surface_.SetCurrentX(x);
    surface_.SetCurrentY(y);
    OutputText(state_, host_, text, nullptr);
  }

  // The group's first character starts at the group's start and its last ends a group width later.
  void PrintGroup(std::u16string_view group, double start, double width, double y) {
    if (group.empty()) return;
    // The last character's width comes off first, so the pitch runs from start to start. Six
    // digits in a width of 1260 with a last digit of 110 give (1260 - 110) / 5 = 230: the last one
    // starts at 1150 and ends at 1260. A lone character gets pitch 0, which avoids a division by
    // zero.
    const double pitch = group.size() > 1 ? (width - surface_.TextWidth(group.substr(group.size() - 1))) /
                                                static_cast<double>(group.size() - 1)
                                          : 0;
    for (std::size_t i = 0; i < group.size(); ++i)
      Print(start + static_cast<double>(i) * pitch, y, group.substr(i, 1));
  }

private:
  ControlState& state_;
  platform::ControlHost& host_;
  platform::Surface& surface_;
};

// The bars: the guards and the add-on's reach down between the digits, the add-on's stand below its digits.
void DrawRetailBars(ControlState& state, platform::ControlHost& host, const RetailGeometry& geometry, int p,
                    double xs, double label_shift, double bar_length) {
  platform::Surface& surface = host.ControlSurface();
  const double tppx = state.TwipsPerPixelX;
  const double tppy = state.TwipsPerPixelY;
  // ModulesToRuns replaces Modules in place, so the module string is kept here and put back once
  // the runs are taken.
  const std::u16string modules = state.Modules;
  ModulesToRuns(state);
  const std::u16string runs = std::move(state.Modules);
  state.Modules = modules;
  const double top = state.BorderTop + label_shift;
  // With 15 twips per pixel, no top border, InkTop 2, InkHeight 10 and a bar length of 1320, long
  // bars end at 1320 + 12 * 15 / 2 = 1410, while data bars end at 1305, clear of the digit ink
  // that starts at 1350.
  const std::int32_t long_bottom =
      state.BorderTop + RoundToInt32((state.InkHeight + state.InkTop) * tppy / 2 + bar_length);
  const std::int32_t data_bottom = state.BorderTop + RoundToInt32(bar_length - tppy);
  const std::int32_t add_on_top = state.BorderTop + RoundToInt32((state.InkHeight + 2) * tppy + label_shift);
  std::int32_t x = RoundToInt32(xs);
  bool bar = true;
  int module = 0;
  for (const char16_t run : runs) {
    // A run is the module count itself, not a digit character. An empty one is passed over without
    // changing between bar and space.
    if (run == 0) continue;
    module += run;
    std::int32_t y1 = RoundToInt32(top), y2 = data_bottom;
    // module now counts up to the end of this run. The guard test comes first; only other runs
    // past the main symbol get the lowered top that leaves room for the add-on digits.
    if (IsLongBar(geometry, module)) {
      y2 = long_bottom;
    } else if (module > geometry.main_modules) {
      y1 = add_on_top;
      y2 = long_bottom;
    }
    // x2 is the start of the run's last pixel: 2 modules at p = 2 and 15 twips per pixel give x +
    // 45, and the next run starts at x + 60. RotateLine changes the copies x1 and x2, so x keeps
    // advancing in the unrotated frame.
    std::int32_t x1 = x, x2 = RoundToInt32((run * p - 1) * tppx + x);
    RotateLine(state, host, x1, y1, x2, y2);
    if (bar) surface.FillBox(x1, y1, x2, y2, state.BarsColor);
    x = RoundToInt32(x + run * p * tppx);
    bar = !bar;
  }
}

void DrawRetailText(ControlState& state, platform::ControlHost& host, const RetailLayout& layout, int p,
                    double xs, double label_shift, double bar_length) {
  platform::Surface& surface = host.ControlSurface();
  const double tppx = state.TwipsPerPixelX;
  const double tppy = state.TwipsPerPixelY;
  // Digits: their ink starts two pixels below the data bars' room and ends on the bottom border.
  RetailPainter painter(state, host);
  const std::u16string_view digits = state.DisplayText;
  // Subtracting InkTop cancels the blank rows above the ink, so the gap to the bars is the same
  // whatever the font.
  const double digit_y = bar_length - (state.InkTop - 2) * tppy + state.BorderTop;
  if (layout.modules.leading_digit) painter.Print(state.BorderLeft, digit_y, Part(digits, 1, 1));
  // Part counts from 1. With a leading digit and six digits per group, the groups are characters 2
  // to 7 and 8 to 13.
  const std::size_t group_from = layout.modules.leading_digit ? 2 : 1;
  const std::size_t group_size = static_cast<std::size_t>(layout.modules.digits_per_group);
  const double group_width = layout.group_width * tppx;
  painter.PrintGroup(Part(digits, group_from, group_size), layout.first_group * tppx + xs, group_width,
                     digit_y);
  if (layout.modules.second_group != 0)
    painter.PrintGroup(Part(digits, group_from + group_size, group_size), layout.second_group * tppx + xs,
                       group_width, digit_y);
  if (layout.modules.trailing_digit != 0)
    painter.Print(layout.trailing_at * tppx + xs, digit_y,
                  Part(digits, static_cast<std::size_t>(layout.modules.trailing_digit), 1));

  // Add-on digits, in the gap above their bars.
  const std::u16string_view add_on = TrimSpaces(Part(
      state.BarCodeOutput, static_cast<std::size_t>(layout.modules.add_on_from), std::u16string_view::npos));
  if (!add_on.empty()) {
    const double add_on_width = (add_on.size() == 2 ? kAddOn2Modules : kAddOn5Modules) * p * tppx;
    painter.Print(layout.add_on_at * tppx + xs + (add_on_width - surface.TextWidth(add_on)) / 2,
                  state.BorderTop + label_shift - state.InkTop * tppy, add_on);
  }

  // The book number above the bars, centred as if it always began with "ISBN ".
  if (const std::u16string label(BookLabel(state.BarCodeStyle)); !label.empty()) {
    // TextWidth measures in the current font, so this relies on the fitted size still being set.
    const double width = surface.TextWidth(u"ISBN " + state.ISBNOutput);
    painter.Print((kBookLineModules * p * tppx - width) / 2 + xs, state.BorderTop - state.InkTop * tppy,
                  label + u" " + state.ISBNOutput);
  }
}

} // namespace

void RenderUpcEanStandard(ControlState& state, platform::ControlHost& host) {
  platform::Surface& surface = host.ControlSurface();
  const int p = PixelsPerModule(state);
  const double tppx = state.TwipsPerPixelX;
  const double tppy = state.TwipsPerPixelY;
  const RetailLayout layout = LayoutOf(state.BarCodeStyle, p);

  // Two modules of gap plus one digit, measured before the font may be reduced below.
  const double lead_room =
      layout.modules.leading_digit ? RoundHalfEven(2 * p * tppx + surface.TextWidth(u"0")) : 0;
  // trailing_digit is both a flag and a position: at 12, an output of 12 characters gets the room,
  // while a longer one carries an add-on and gets none.
  double trailing_room = 0;
  // Room for the digit right of the bars when there is no add-on.
  if (layout.modules.trailing_digit != 0 &&
      state.BarCodeOutput.size() <= static_cast<std::size_t>(layout.modules.trailing_digit))
    trailing_room = lead_room;
  const double xs = state.BorderLeft + lead_room;
  const FontSizeScope font_size(surface.GetFont());

  // This only stores the fitting size; the font itself is changed by the next statement, and only
  // ever downwards.
  FitUpcEanDigitFont(state, host, nullptr);
  if (surface.GetFont()->Size() > state.PrinterDigitFontSize)
    surface.GetFont()->SetSize(state.PrinterDigitFontSize);
  // Must follow the font change, because the label shift, the bar length and every text position
  // below depend on the ink of the final size.
  MeasureTextInk(state, host, nullptr);
  const double label_shift =
      !BookLabel(state.BarCodeStyle).empty() ? RoundHalfEven((state.InkHeight + 2) * tppy) : 0;
  // Comes before ExtentAcross is read, so that the bar length is worked out from the enlarged
  // extent.
  EnsureMinimumExtent(state, host);
  const double bar_length = RoundHalfEven(ExtentAcross(state, host) - (state.InkHeight + 2) * tppy) -
                            state.BorderTop - state.BorderBottom;
  // xs already holds the left border and the leading digit's room, so only the modules and the
  // right side are added.
  ApplyBarcodeLength(state, host,
                     static_cast<float>(tppx * (static_cast<double>(state.Modules.size()) * p) + xs +
                                        trailing_room + state.BorderRight));

  DrawRetailBars(state, host, layout.modules, p, xs, label_shift, bar_length);
  DrawRetailText(state, host, layout, p, xs, label_shift, bar_length);
}

} // namespace quorvel
