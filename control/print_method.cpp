#include "control/barcode.h"
#include "core/state.h"
#include "platform/error.h"
#include "print/printer_layout.h"

#include <cmath>
#include <string>

namespace quorvel {

void BarCode::BarcodePrint(float x, float y, const std::u16string& input, std::int32_t style, float height,
                           float line_width, std::int32_t ratio) {
  if (!state_->PrinterObj) return;
  if (!std::isfinite(x) || !std::isfinite(y) || std::isinf(height) || std::isinf(line_width))
    throw Error("BarcodePrint needs a finite position, height and line width, not (" + std::to_string(x) +
                ", " + std::to_string(y) + "), " + std::to_string(height) + " and " +
                std::to_string(line_width));

  // The keys differ from the property names in letter case only; the host matches them to the
  // properties all the same.
  bool applied = false;
  if (style != -1) {
    state_->BarCodeStyle = style;
    host_.PropertyChanged(u"BarcodeStyle");
    applied = true;
  }
  if (!input.empty() && host_.CanPropertyChange(u"Barcodeinput")) {
    state_->BarCodeInput = input;
    host_.PropertyChanged(u"Barcodeinput");
    applied = true;
  }
  // Strict comparisons: zero, negatives and NaN leave the setting alone.
  if (height > 0) {
    state_->PrinterBarcodeHeight = height;
    host_.PropertyChanged(u"PrinterBarcodeHeight");
    applied = true;
  }
  if (line_width > 0) {
    state_->PrinterLineWidth = line_width;
    host_.PropertyChanged(u"PrinterLineWidth");
    applied = true;
  }
  if (ratio == qv_2 || ratio == qv_3) {
    state_->WideNarrowRatio = ratio;
    host_.PropertyChanged(u"WideNarrowRatio");
    applied = true;
  }
  if (applied) RebuildBarcode();
  if (!state_->ValidInput) return;

  // An event handler of the rebuild may have taken the printer away; the one there now is kept
  // alive for the drawing.
  const std::shared_ptr<platform::Surface> printer = state_->PrinterObj;
  if (!printer) return;
  const platform::FontRef own_font = printer->GetFont();
  printer->SetFont(PrinterFont());
  RenderToPrinter(*state_, host_, x, y);
  printer->SetFont(own_font ? own_font : platform::Font::CreateDefault());
}

} // namespace quorvel
