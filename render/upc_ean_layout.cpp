#include "render/upc_ean_layout.h"

#include "platform/surface.h"
#include "render/bars.h"
#include "render/font_scope.h"
#include "render/geometry.h"
#include "render/retail_text.h"
#include "render/text.h"

#include <array>
#include <string>
#include <string_view>

namespace quorvel {

namespace {

// Positions and widths in pixels from the symbol's start, for p pixels per module.
struct RetailLayout {
  bool leading_digit = true;
  std::array<ModuleRange, 4> long_bars{}; // bars of runs ending at these modules reach down
  int main_modules = 95;
  int digits_per_group = 6;
  int first_group = 0;
  int second_group = 0; // 0: no second group
  int group_width = 0;
  int trailing_digit = 0; // position in DisplayText; 0: none
  int trailing_at = 0;
  int add_on_from = 0; // position in BarCodeOutput
  int add_on_at = 0;
};

RetailLayout LayoutOf(std::int32_t style, int p) {
  switch (style) {
  case qv_EAN_8:
  case qv_JAN8:
    return {.leading_digit = false,
            .long_bars = {{{1, 3}, {33, 33}, {35, 35}, {65, 67}}},
            .main_modules = 67,
            .digits_per_group = 4,
            .first_group = 4 * p + 1,
            .second_group = 36 * p + 1,
            .group_width = 26 * p,
            .add_on_from = 9,
            .add_on_at = 77 * p};
  case qv_UPC_A:
    return {.long_bars = {{{1, 10}, {47, 47}, {49, 49}, {86, 95}}},
            .digits_per_group = 5,
            .first_group = 11 * p + 1,
            .second_group = 50 * p + 1,
            .group_width = 33 * p,
            .trailing_digit = 12,
            .trailing_at = 96 * p + 3,
            .add_on_from = 13,
            .add_on_at = p == 2 ? 210 : 109};
  case qv_UPC_E:
    return {.long_bars = {{{1, 3}, {47, 51}}},
            .main_modules = 51,
            .first_group = 4 * p + 1,
            .group_width = 42 * p,
            .trailing_digit = 8,
            .trailing_at = 52 * p + 3,
            .add_on_from = 9,
            .add_on_at = p == 2 ? 122 : 65};
  default: // the EAN-13 family
    return {.long_bars = {{{1, 3}, {47, 47}, {49, 49}, {93, 95}}},
            .first_group = 4 * p + 1,
            .second_group = 50 * p + 1,
            .group_width = 40 * p,
            .add_on_from = 14,
            .add_on_at = 105 * p};
  }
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

} // namespace

void RenderUpcEanStandard(ControlState& state, platform::ControlHost& host) {
  platform::Surface& surface = host.ControlSurface();
  const int p = PixelsPerModule(state);
  const double tppx = state.TwipsPerPixelX;
  const double tppy = state.TwipsPerPixelY;
  const RetailLayout layout = LayoutOf(state.BarCodeStyle, p);

  const double lead_room = layout.leading_digit ? RoundHalfEven(2 * p * tppx + surface.TextWidth(u"0")) : 0;
  double trailing_room = 0;
  if ((state.BarCodeStyle == qv_UPC_A && state.BarCodeOutput.size() <= 12) ||
      (state.BarCodeStyle == qv_UPC_E && state.BarCodeOutput.size() <= 8))
    trailing_room = lead_room;
  const double xs = state.BorderLeft + lead_room;
  const FontSizeScope font_size(surface.GetFont());

  FitUpcEanDigitFont(state, host, nullptr);
  if (surface.GetFont()->Size() > state.PrinterDigitFontSize)
    surface.GetFont()->SetSize(state.PrinterDigitFontSize);
  MeasureTextInk(state, host, nullptr);
  const double label_shift =
      !BookLabel(state.BarCodeStyle).empty() ? RoundHalfEven((state.InkHeight + 2) * tppy) : 0;
  EnsureMinimumExtent(state, host);
  const double bar_length = RoundHalfEven(ExtentAcross(state, host) - (state.InkHeight + 2) * tppy) -
                            state.BorderTop - state.BorderBottom;
  ApplyBarcodeLength(state, host,
                     static_cast<float>(tppx * (static_cast<double>(state.Modules.size()) * p) + xs +
                                        trailing_room + state.BorderRight));

  // Bars.
  {
    const std::u16string modules = state.Modules;
    ModulesToRuns(state);
    const std::u16string runs = std::move(state.Modules);
    state.Modules = modules;
    const double top = state.BorderTop + label_shift;
    const std::int32_t long_bottom =
        state.BorderTop + RoundToInt32((state.InkHeight + state.InkTop) * tppy / 2 + bar_length);
    const std::int32_t data_bottom = state.BorderTop + RoundToInt32(bar_length - tppy);
    const std::int32_t add_on_top =
        state.BorderTop + RoundToInt32((state.InkHeight + 2) * tppy + label_shift);
    std::int32_t x = RoundToInt32(xs);
    bool bar = true;
    int module = 0;
    for (const char16_t run : runs) {
      if (run == 0) continue;
      module += run;
      std::int32_t y1 = RoundToInt32(top), y2 = data_bottom;
      if (IsLongBar(layout.long_bars, module)) {
        y2 = long_bottom;
      } else if (module > layout.main_modules) {
        y1 = add_on_top;
        y2 = long_bottom;
      }
      std::int32_t x1 = x, x2 = RoundToInt32((run * p - 1) * tppx + x);
      RotateLine(state, host, x1, y1, x2, y2);
      if (bar) surface.FillBox(x1, y1, x2, y2, state.BarsColor);
      x = RoundToInt32(x + run * p * tppx);
      bar = !bar;
    }
  }

  // Digits: their ink starts two pixels below the data bars' room and ends on the bottom border.
  RetailPainter painter(state, host);
  const std::u16string_view digits = state.DisplayText;
  const double digit_y = bar_length - (state.InkTop - 2) * tppy + state.BorderTop;
  if (layout.leading_digit) painter.Print(state.BorderLeft, digit_y, Part(digits, 1, 1));
  const std::size_t group_from = layout.leading_digit ? 2 : 1;
  const std::size_t group_size = static_cast<std::size_t>(layout.digits_per_group);
  const double group_width = layout.group_width * tppx;
  painter.PrintGroup(Part(digits, group_from, group_size), layout.first_group * tppx + xs, group_width,
                     digit_y);
  if (layout.second_group != 0)
    painter.PrintGroup(Part(digits, group_from + group_size, group_size), layout.second_group * tppx + xs,
                       group_width, digit_y);
  if (layout.trailing_digit != 0)
    painter.Print(layout.trailing_at * tppx + xs, digit_y,
                  Part(digits, static_cast<std::size_t>(layout.trailing_digit), 1));

  // Add-on digits, in the gap above their bars.
  const std::u16string_view add_on = TrimSpaces(
      Part(state.BarCodeOutput, static_cast<std::size_t>(layout.add_on_from), std::u16string_view::npos));
  if (!add_on.empty()) {
    const double add_on_width = (add_on.size() == 2 ? 20 : 47) * p * tppx;
    painter.Print(layout.add_on_at * tppx + xs + (add_on_width - surface.TextWidth(add_on)) / 2,
                  state.BorderTop + label_shift - state.InkTop * tppy, add_on);
  }

  // The book number above the bars, centred as if it always began with "ISBN ".
  if (const std::u16string label(BookLabel(state.BarCodeStyle)); !label.empty()) {
    const double width = surface.TextWidth(u"ISBN " + state.ISBNOutput);
    painter.Print((95 * p * tppx - width) / 2 + xs, state.BorderTop - state.InkTop * tppy,
                  label + u" " + state.ISBNOutput);
  }
}

} // namespace quorvel
