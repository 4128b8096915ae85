#include "print/printer_layout.h"

#include "platform/surface.h"
#include "print/printer_geometry.h"
#include "print/upc_ean_printer.h"
#include "render/text.h"
#include "symbologies/styles.h"

#include <string_view>

namespace quorvel {

namespace {

// The bearer frame's margin on either side of the bars, counted into PrinterBarcodeWidth by the
// build, and its thickness.
constexpr float kFrameMargin = 25;
constexpr float kFrameThickness = 3;

void PrintText(ControlState& state, platform::ControlHost& host, platform::Surface& printer,
               const PrinterMeasures& size, float origin_x, float origin_y) {
  const std::u16string_view text = state.DisplayText;
  const auto n = static_cast<float>(state.Modules.size());
  const float m = size.module;
  const float span = IsPostalStyle(state.BarCodeStyle) ? (n + 1.5f * (n - 1)) * m : n * m;
  // The ink's lower edge on the box's lower edge.
  const float top = origin_y + size.height - state.PrinterInkHeight - state.PrinterInkTop;
  const auto print_at = [&](std::u16string_view part) {
    OutputText(state, host, part, &printer, size.width, size.height, origin_x, origin_y);
  };

  if (state.TextAlignment == qv_Justify && text.size() > 1) {
    const auto last_width = static_cast<float>(printer.TextWidth(text.substr(text.size() - 1)));
    const float pitch = (span - last_width) / static_cast<float>(text.size() - 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
      printer.SetCurrentY(top);
      printer.SetCurrentX(origin_x + pitch * static_cast<float>(i));
      print_at(text.substr(i, 1));
    }
    return;
  }
  printer.SetCurrentY(top);
  switch (state.TextAlignment) {
  case qv_Left:
    printer.SetCurrentX(origin_x);
    break;
  case qv_Right:
    printer.SetCurrentX(origin_x + span - static_cast<float>(printer.TextWidth(text)));
    break;
  case qv_Center:
  case qv_Justify:
    printer.SetCurrentX(origin_x + (span - static_cast<float>(printer.TextWidth(text))) / 2);
    break;
  default: // the text goes where the printer's position already is
    break;
  }
  print_at(text);
}

void PrintPostalBars(const ControlState& state, platform::Surface& printer, const PrinterMeasures& size,
                     float origin_x, float origin_y) {
  const std::int32_t unit = printer.ScaleMode();
  const float m = size.module;
  float c = origin_x;
  const auto draw = [&](float top, float bottom) {
    FillMappedBox(state, printer, c - origin_x, top, c + m - size.pixel - origin_x, bottom, size.width,
                  size.height, origin_x, origin_y, 0);
  };
  if (!TraitsOf(state.BarCodeStyle).four_states) {
    for (char16_t code : state.Modules) {
      const auto tall = static_cast<float>(printer.ScaleY(0.125, platform::kUnitInches, unit));
      const auto half = static_cast<float>(printer.ScaleY(0.05, platform::kUnitInches, unit));
      draw(code != u'0' ? 0 : tall - half, tall);
      c = c + 2.5f * m;
    }
    return;
  }
  const auto tracker_top = static_cast<float>(printer.ScaleY(0.075, platform::kUnitInches, unit));
  const auto tracker_bottom = static_cast<float>(printer.ScaleY(0.125, platform::kUnitInches, unit));
  const auto descender_bottom = static_cast<float>(printer.ScaleY(0.2, platform::kUnitInches, unit));
  for (char16_t code : state.Modules) {
    const bool ascender = code == u'1' || code == u'3';
    const bool descender = code == u'2' || code == u'3';
    draw(ascender ? 0 : tracker_top, descender ? descender_bottom : tracker_bottom);
    c = c + 2.5f * m;
  }
}

// The bars in the frame of the layout; returns the left edge of the last module.
float PrintBars(const ControlState& state, platform::Surface& printer, const PrinterMeasures& size,
                float bar_height, float origin_x, float origin_y) {
  const float m = size.module;
  float c = origin_x;
  const std::size_t n = state.Modules.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (state.Modules[i] != u'0')
      FillMappedBox(state, printer, c - origin_x, 0, c + m - size.pixel - origin_x, bar_height, size.width,
                    size.height, origin_x, origin_y, 0);
    if (i + 1 < n) c = c + m;
  }
  return c;
}

// The bearer frame of ITF: three modules thick, 22 modules of quiet zone before the first module
// and 21 after the last. Its boxes are laid out around the bars in the frame of the layout and
// go through the same orientation mapping as the bars, so that in every orientation the frame
// surrounds the turned bars as it does unturned (where the mapping leaves it as it is). The bars
// of a turned symbol lie at one end of the box W long, and the frame then reaches its 25 modules
// beyond that end.
void PrintBearerFrame(const ControlState& state, platform::Surface& printer, const PrinterMeasures& size,
                      float last_module, float bar_height, float origin_x, float origin_y) {
  const float m = size.module;
  const float outer_left = origin_x - kFrameMargin * m;
  const float outer_right = last_module + kFrameMargin * m;
  const float inner_left = origin_x - (kFrameMargin - kFrameThickness) * m;
  const float inner_right = last_module + (kFrameMargin - kFrameThickness) * m;
  const auto draw = [&](float x1, float y1, float x2, float y2) {
    FillMappedBox(state, printer, x1 - origin_x, y1 - origin_y, x2 - origin_x, y2 - origin_y, size.width,
                  size.height, origin_x, origin_y, state.BarsColor);
  };
  draw(outer_left, origin_y, outer_right, origin_y + kFrameThickness * m);
  draw(outer_left, origin_y + bar_height - kFrameThickness * m, outer_right, origin_y + bar_height);
  draw(outer_left, origin_y, inner_left, origin_y + bar_height);
  draw(outer_right, origin_y, inner_right, origin_y + bar_height);
}

} // namespace

void RenderToPrinter(ControlState& state, platform::ControlHost& host, float x, float y) {
  platform::Surface& printer = *state.PrinterObj;
  const std::int32_t unit = printer.ScaleMode();
  // For ITF the bars start after the frame's margin, so that the frame's outer left edge is at x.
  const float left = TraitsOf(state.BarCodeStyle).bearer ? x + kFrameMargin * state.PrinterLineWidth : x;
  const auto origin_x = static_cast<float>(printer.ScaleX(left, state.PrinterScaleMode, unit));
  const auto origin_y = static_cast<float>(printer.ScaleY(y, state.PrinterScaleMode, unit));

  if (state.DrawUpcEanStandard && IsUpcEanStyle(state.BarCodeStyle)) {
    RenderUpcEanToPrinter(state, host, origin_x, origin_y);
    return;
  }

  MeasureTextInk(state, host, &printer);
  const PrinterMeasures size = MeasuresOf(state, printer);
  float bar_height = size.height;
  if (state.IncludeText != qv_None) {
    PrintText(state, host, printer, size, origin_x, origin_y);
    // Two modules above the top of the ink.
    bar_height = size.height - state.PrinterInkHeight - 2 * size.module;
  }

  if (IsPostalStyle(state.BarCodeStyle)) {
    PrintPostalBars(state, printer, size, origin_x, origin_y);
    return;
  }
  const float last_module = PrintBars(state, printer, size, bar_height, origin_x, origin_y);
  if (TraitsOf(state.BarCodeStyle).bearer)
    PrintBearerFrame(state, printer, size, last_module, bar_height, origin_x, origin_y);
}

} // namespace quorvel
