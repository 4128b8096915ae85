/*
 * Prints a UPC/EAN symbol in its retail form through one short-lived object per call. Print
 * settles the digit font and the ink measures first, derives from them the symbol's left edge, its
 * lift and its base line, and then prints bars, digits, add-on text and book line from those
 * shared values. That order has to stay, because a step run earlier would read zeros, a null
 * layout or the ink of another font size. Boxes and texts both carry the origin and the box's size
 * along, so that they can be turned together.
 */
#include "print/upc_ean_printer.h"

#include "platform/surface.h"
#include "print/printer_geometry.h"
#include "render/geometry.h"
#include "render/retail_text.h"
#include "render/text.h"

#include <string>
#include <string_view>

namespace quorvel {

namespace {

// On paper a digit group starts half a module past its module.
float GroupStart(int module) {
  return static_cast<float>(module) + 0.5f;
}

int AddOnAt(const ControlState& state, const RetailGeometry& geometry) {
  return state.AutoSize == qv_OnePixel ? geometry.add_on_at_one_pixel : geometry.add_on_at;
}

class RetailPrinter {
public:
  // PrinterObj is dereferenced here, so it has to be set before the object is made.
  RetailPrinter(ControlState& state, platform::ControlHost& host, float origin_x, float origin_y)
      : state_(state), host_(host), printer_(*state.PrinterObj), origin_x_(origin_x), origin_y_(origin_y) {}

  void Print() {
    size_ = MeasuresOf(state_, printer_);
    const platform::FontRef font = printer_.GetFont();
    const float noted_size = font->Size();
    FitUpcEanDigitFont(state_, host_, &printer_);
    // The font is only ever made smaller here. It has to happen before the ink is measured, since
    // the digits are placed by the ink of the size they print in.
    if (font->Size() > state_.PrinterDigitFontSize) font->SetSize(state_.PrinterDigitFontSize);
    MeasureTextInk(state_, host_, &printer_);
    EnsureMinimumExtent(state_, host_);

    layout_ = TraitsOf(state_.BarCodeStyle).retail;
    const float m = size_.module;
    // A leading digit stands left of the bars and pushes them right by its width and two modules:
    // with origin 100, a zero 12 wide and a module of 2, the first module starts at 116.
    symbol_x_ =
        layout_->leading_digit ? origin_x_ + static_cast<float>(printer_.TextWidth(u"0")) + 2 * m : origin_x_;
    lift_ = BookLabel(state_.BarCodeStyle).empty() ? 0 : m + state_.PrinterInkHeight;
    base_ = origin_y_ + size_.height - state_.PrinterInkHeight;

    PrintBars();
    PrintDigits();
    PrintAddOnText();
    PrintBookLine();
    // Not on the way out of an error: then the printer keeps the digit size.
    font->SetSize(noted_size);
  }

private:
  void PrintBars() {
    const float m = size_.module;
    const float top = origin_y_ + lift_;
    const float long_bottom = base_ + (state_.PrinterInkHeight + state_.PrinterInkTop) / 2;
    float c = symbol_x_;
    for (std::size_t i = 0; i < state_.Modules.size(); ++i) {
      const int k = static_cast<int>(i) + 1;
      float bar_top = top, bar_bottom = long_bottom;
      // A short bar of the main symbol ends 1.5 modules above base_ and the digits' ink begins one
      // module below it, so with base_ 200 and a module of 2 the bar ends at 197 and the ink
      // starts at 202.
      if (!IsLongBar(*layout_, k)) {
        if (k < layout_->main_modules)
          bar_bottom = base_ - 1.5f * m;
        else
          bar_top = top + state_.PrinterInkHeight + m; // the add-on's digits stand above its bars
      }
      if (state_.Modules[i] != u'0')
        FillMappedBox(state_, printer_, c - origin_x_, bar_top - origin_y_, c + m - size_.pixel - origin_x_,
                      bar_bottom - origin_y_, size_.width, size_.height, origin_x_, origin_y_, 0);
      c = c + m;
    }
  }

  void PrintAt(float x, float y, std::u16string_view text) {
    // OutputText is given the box and its origin but not the text's own place, which is why the
    // printer's position is set first.
    printer_.SetCurrentY(y);
    printer_.SetCurrentX(x);
    OutputText(state_, host_, text, &printer_, size_.width, size_.height, origin_x_, origin_y_);
  }

  // The group's first digit starts at start and its last one ends span modules later.
  void PrintGroup(std::u16string_view group, float start, float top) {
    // Without this, size() - 1 would wrap around for an empty group and substr would throw.
    if (group.empty()) return;
    const float m = size_.module;
    const auto last_width = static_cast<float>(printer_.TextWidth(group.substr(group.size() - 1)));
    // The last digit's width is taken off before the gaps are shared out: 42 modules of 2 with six
    // digits and a last one 12 wide give (84 - 12) / 5 = 14.4, so the last digit starts at 72 and
    // ends at 84.
    const float pitch = group.size() > 1 ? (static_cast<float>(layout_->group_span) * m - last_width) /
                                               static_cast<float>(group.size() - 1)
                                         : 0;
    for (std::size_t i = 0; i < group.size(); ++i)
      PrintAt(symbol_x_ + start * m + pitch * static_cast<float>(i), top, group.substr(i, 1));
  }

  void PrintDigits() {
    const std::u16string_view text = state_.DisplayText;
    const float m = size_.module;
    // The digits' ink begins one module below base.
    const float top = base_ - state_.PrinterInkTop + m;
    // Positions count from 1. With a leading digit and six per group, the groups take 2 to 7 and 8
    // to 13.
    std::size_t next = 1;
    if (layout_->leading_digit) {
      PrintAt(origin_x_, top, Part(text, 1, 1));
      next = 2;
    }
    const auto per_group = static_cast<std::size_t>(layout_->digits_per_group);
    PrintGroup(Part(text, next, per_group), GroupStart(layout_->first_group), top);
    if (layout_->second_group > 0)
      PrintGroup(Part(text, next + per_group, per_group), GroupStart(layout_->second_group), top);
    // The value is both the switch and the digit's position in the text; zero means there is none.
    if (layout_->trailing_digit > 0)
      PrintAt(symbol_x_ + static_cast<float>(layout_->main_modules + 2) * m, top,
              Part(text, static_cast<std::size_t>(layout_->trailing_digit), 1));
  }

  void PrintAddOnText() {
    const std::u16string_view output = state_.BarCodeOutput;
    const std::u16string_view add_on =
        TrimSpaces(Part(output, static_cast<std::size_t>(layout_->add_on_from), output.size()));
    // Its ink begins at the top of the bars.
    const float top = origin_y_ - state_.PrinterInkTop + lift_;
    // Set before the return, so the printer's vertical position moves even without an add-on.
    printer_.SetCurrentY(top);
    if (add_on.empty()) return;
    const float m = size_.module;
    const float modules = add_on.size() == 2 ? kAddOn2Modules : kAddOn5Modules;
    PrintAt(symbol_x_ + static_cast<float>(AddOnAt(state_, *layout_)) * m +
                (modules * m - static_cast<float>(printer_.TextWidth(add_on))) / 2,
            top, add_on);
  }

  // Centred over the 95 modules of the main symbol by the width the line has with "ISBN ".
  void PrintBookLine() {
    const std::u16string_view label = BookLabel(state_.BarCodeStyle);
    if (label.empty()) return;
    const std::u16string line = std::u16string(label) + u" " + state_.ISBNOutput;
    // Measured with "ISBN " whatever the label is, so every label starts at the same place and a
    // longer one reaches further right.
    const auto width = static_cast<float>(printer_.TextWidth(u"ISBN " + state_.ISBNOutput));
    PrintAt(symbol_x_ + (kBookLineModules * size_.module - width) / 2, origin_y_ - state_.PrinterInkTop,
            line);
  }

  ControlState& state_;
  platform::ControlHost& host_;
  platform::Surface& printer_;
  float origin_x_, origin_y_;
  PrinterMeasures size_{};
  const RetailGeometry* layout_ = nullptr;
  float symbol_x_ = 0, lift_ = 0, base_ = 0;
};

} // namespace

void RenderUpcEanToPrinter(ControlState& state, platform::ControlHost& host, float origin_x, float origin_y) {
  RetailPrinter(state, host, origin_x, origin_y).Print();
}

} // namespace quorvel
