/*
 * Keeps the control's settings in one ControlState, with the colours and the font of the control
 * on the host's surface, and rebuilds the barcode when a setting that shapes it changes. Most
 * setters store the value, tell the host and call RebuildBarcode, which encodes the input, chooses
 * the text, works out the printed width, renders and refreshes. The outputs, such as CheckCode and
 * ValidInput, are therefore those of the last rebuild. Several printer settings are stored without
 * one and show in the printed width only after the next.
 */
#include "control/barcode.h"

#include "core/state.h"
#include "platform/error.h"
#include "render/picture.h"
#include "render/screen_layout.h"
#include "symbologies/styles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace quorvel {

namespace {

// The printer lengths and font sizes are drawn, multiplied into widths and saved; NaN and
// infinity would reach the drawing as nonsense and the store as a value no other reader takes,
// so they are refused where they come in rather than quietly replaced by something else.
std::string Number(double value) {
  char text[32];
  // Nine significant digits are enough to tell any two floats apart, and the longest result fits
  // the buffer with room to spare.
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

void RequireFinite(double value, std::string_view what) {
  if (!std::isfinite(value))
    throw Error(std::string(what) + " must be a finite number, not " + Number(value));
}

// A null font passes. SetFont refuses it itself, while SetPrinterFont takes it as a return to the
// default.
void RequireFiniteSize(const platform::FontRef& font, std::string_view what) {
  if (font) RequireFinite(font->Size(), std::string(what) + "'s size");
}

} // namespace

// The host is held by reference and must outlive the control. Nothing is built yet; the first
// rebuild comes with Show, Resize or a setter.
BarCode::BarCode(platform::ControlHost& host) : host_(host), state_(std::make_unique<ControlState>()) {}
BarCode::~BarCode() = default;

std::int32_t BarCode::BarCodeStyle() const {
  return state_->BarCodeStyle;
}
const std::u16string& BarCode::BarCodeInput() const {
  return state_->BarCodeInput;
}
bool BarCode::UseCheckCode() const {
  return state_->UseCheckCode;
}
std::int32_t BarCode::WideNarrowRatio() const {
  return state_->WideNarrowRatio;
}
std::int32_t BarCode::Code11CheckCharacters() const {
  return state_->Code11CheckCharacters;
}
std::int32_t BarCode::CodabarStart() const {
  return state_->CodabarStart;
}
std::int32_t BarCode::CodabarEnd() const {
  return state_->CodabarEnd;
}
bool BarCode::Add0ToInt25() const {
  return state_->Add0ToInt25;
}
bool BarCode::ConvertUPCAtoE() const {
  return state_->ConvertUPCAtoE;
}
bool BarCode::ConvertUPCEtoA() const {
  return state_->ConvertUPCEtoA;
}
bool BarCode::GS1ElementStrings() const {
  return state_->GS1ElementStrings;
}
bool BarCode::DrawUpcEanStandard() const {
  return state_->DrawUpcEanStandard;
}
std::int32_t BarCode::IncludeText() const {
  return state_->IncludeText;
}
std::int32_t BarCode::TextAlignment() const {
  return state_->TextAlignment;
}
std::int32_t BarCode::Orientation() const {
  return state_->Orientation;
}
std::int32_t BarCode::AutoSize() const {
  return state_->AutoSize;
}
Colour BarCode::BarsColor() const {
  return state_->BarsColor;
}
// Borders are stored in twips and handed out in whole pixels, so a fraction of a pixel given to
// the setter may not be read back.
std::int32_t BarCode::BorderLeft() const {
  return BorderPixels(state_->BorderLeft);
}
void BarCode::SetBorderLeft(double pixels) {
  SetBorder(state_->BorderLeft, pixels, u"BorderLeft");
}
std::int32_t BarCode::BorderRight() const {
  return BorderPixels(state_->BorderRight);
}
void BarCode::SetBorderRight(double pixels) {
  SetBorder(state_->BorderRight, pixels, u"BorderRight");
}
std::int32_t BarCode::BorderTop() const {
  return BorderPixels(state_->BorderTop);
}
void BarCode::SetBorderTop(double pixels) {
  SetBorder(state_->BorderTop, pixels, u"BorderTop");
}
std::int32_t BarCode::BorderBottom() const {
  return BorderPixels(state_->BorderBottom);
}
void BarCode::SetBorderBottom(double pixels) {
  SetBorder(state_->BorderBottom, pixels, u"BorderBottom");
}
// Does not rebuild, so the digit allowance in PrinterBarcodeWidth follows the new printer only
// from the next rebuild.
void BarCode::SetPrinterObj(std::shared_ptr<platform::Surface> printer) {
  state_->PrinterObj = std::move(printer);
}
std::int32_t BarCode::PrinterScaleMode() const {
  return state_->PrinterScaleMode;
}
float BarCode::PrinterLineWidth() const {
  return state_->PrinterLineWidth;
}
float BarCode::PrinterBarcodeHeight() const {
  return state_->PrinterBarcodeHeight;
}
// In the unit of PrinterScaleMode as it stood at the last rebuild, which computes it from the
// module count and the line width.
float BarCode::PrinterBarcodeWidth() const {
  return state_->PrinterBarcodeWidth;
}
const std::u16string& BarCode::BarCodeOutput() const {
  return state_->BarCodeOutput;
}
const std::u16string& BarCode::CheckCode() const {
  return state_->CheckCode;
}
const std::u16string& BarCode::ISBNOutput() const {
  return state_->ISBNOutput;
}
const std::u16string& BarCode::UpcEanCountry() const {
  return state_->UpcEanCountry;
}
bool BarCode::ValidInput() const {
  return state_->ValidInput;
}
const ControlState& BarCode::State() const {
  return *state_;
}

// The field is written before the host is told, so a host that reads it back gets the new value,
// while the outputs are still those of the previous build. There is no test for an equal value
// here: writing the same setting again rebuilds, unless the setter checks first.
template <typename T> void BarCode::StoreAndRebuild(T& field, T value, std::u16string_view key) {
  field = value;
  host_.PropertyChanged(key);
  RebuildBarcode();
}

void BarCode::SetBarCodeStyle(std::int32_t style) {
  if (style == state_->BarCodeStyle) return;
  const std::int32_t old_style = state_->BarCodeStyle;
  StoreAndRebuild(state_->BarCodeStyle, style, u"BarCodeStyle");
  // Raised after the rebuild, so a handler that reads the control finds the new barcode and is
  // given the old style to compare.
  host_.RaiseEvent(platform::BarcodeStyleChange{old_style});
}

void BarCode::SetBarCodeInput(const std::u16string& input) {
  // The host may refuse the change, and then neither the state nor the picture is touched and no
  // event is raised.
  if (!host_.CanPropertyChange(u"BarCodeInput")) return;
  if (input == state_->BarCodeInput) return;
  // Copied before the store overwrites it, because the event carries the old text.
  std::u16string old_input = state_->BarCodeInput;
  StoreAndRebuild(state_->BarCodeInput, input, u"BarCodeInput");
  host_.RaiseEvent(platform::BarcodeInputChange{std::move(old_input)});
}

void BarCode::SetGS1ElementStrings(bool on) {
  StoreAndRebuild(state_->GS1ElementStrings, on, u"GS1ElementStrings");
}

void BarCode::SetUseCheckCode(bool use) {
  StoreAndRebuild(state_->UseCheckCode, use, u"UseCheckCode");
}
void BarCode::SetWideNarrowRatio(std::int32_t ratio) {
  StoreAndRebuild(state_->WideNarrowRatio, ratio, u"WideNarrowRatio");
}
void BarCode::SetCode11CheckCharacters(std::int32_t count) {
  StoreAndRebuild(state_->Code11CheckCharacters, count, u"Code11CheckCharacters");
}
void BarCode::SetCodabarStart(std::int32_t start) {
  StoreAndRebuild(state_->CodabarStart, start, u"CodabarStart");
}
void BarCode::SetCodabarEnd(std::int32_t end) {
  StoreAndRebuild(state_->CodabarEnd, end, u"CodabarEnd");
}
void BarCode::SetAdd0ToInt25(bool add) {
  StoreAndRebuild(state_->Add0ToInt25, add, u"Add0ToInt25");
}
void BarCode::SetConvertUPCAtoE(bool convert) {
  StoreAndRebuild(state_->ConvertUPCAtoE, convert, u"ConvertUPCAtoE");
}
void BarCode::SetConvertUPCEtoA(bool convert) {
  StoreAndRebuild(state_->ConvertUPCEtoA, convert, u"ConvertUPCEtoA");
}
void BarCode::SetDrawUpcEanStandard(bool draw) {
  StoreAndRebuild(state_->DrawUpcEanStandard, draw, u"DrawUpcEanStandard");
}
void BarCode::SetIncludeText(std::int32_t which) {
  StoreAndRebuild(state_->IncludeText, which, u"IncludeText");
}
void BarCode::SetTextAlignment(std::int32_t alignment) {
  StoreAndRebuild(state_->TextAlignment, alignment, u"TextAlignment");
}
void BarCode::SetBarsColor(Colour colour) {
  StoreAndRebuild(state_->BarsColor, colour, u"BarsColor");
}
void BarCode::SetPrinterLineWidth(float width) {
  // Checked before the store, so a refused value leaves the old width and the old barcode in
  // place.
  RequireFinite(width, "PrinterLineWidth");
  StoreAndRebuild(state_->PrinterLineWidth, width, u"PrinterLineWidth");
}

// Stored without a rebuild: the printed width that RebuildBarcode works out depends on the line
// width and not on this height.
void BarCode::SetPrinterBarcodeHeight(float height) {
  RequireFinite(height, "PrinterBarcodeHeight");
  state_->PrinterBarcodeHeight = height;
  host_.PropertyChanged(u"PrinterBarcodeHeight");
}

// The extent is swapped when the old and new values differ in their remainder by 2: going from 0
// to 1 swaps width and height, going from 0 to 2 does not. The swap comes before the rebuild, so
// the barcode is laid out once, in the final extent.
void BarCode::SetOrientation(std::int32_t orientation) {
  const std::int32_t old_orientation = state_->Orientation;
  state_->Orientation = orientation;
  host_.PropertyChanged(u"Orientation");
  // The remainder keeps the sign of the dividend, so -1 and 1 differ.
  if (old_orientation % 2 != orientation % 2) SwapExtent();
  RebuildBarcode();
}

// Both lengths are read before either is written, so 300 by 100 becomes 100 by 300. Resizing keeps
// Resize from rebuilding between the two writes, when the control has one new length and one old.
void BarCode::SwapExtent() {
  state_->Resizing = true;
  const float height = host_.Height();
  const float width = host_.Width();
  host_.SetHeight(width);
  host_.SetWidth(height);
  state_->Resizing = false;
}

void BarCode::SetAutoSize(std::int32_t mode) {
  const std::int32_t old_mode = state_->AutoSize;
  StoreAndRebuild(state_->AutoSize, mode, u"AutoSize");
  // Unlike the style and input events, this one is raised even when the mode is the one already
  // set.
  host_.RaiseEvent(platform::AutoSizeChange{old_mode});
}

Colour BarCode::BackColor() const {
  return host_.ControlSurface().BackColor();
}

// The colour lives on the host's surface and not in ControlState, so StoreAndRebuild cannot be
// used and its steps are repeated here in the same order.
void BarCode::SetBackColor(Colour colour) {
  host_.ControlSurface().SetBackColor(colour);
  host_.PropertyChanged(u"BackColor");
  RebuildBarcode();
}

Colour BarCode::TextColor() const {
  return host_.ControlSurface().ForeColor();
}

void BarCode::SetTextColor(Colour colour) {
  host_.ControlSurface().SetForeColor(colour);
  host_.PropertyChanged(u"TextColor");
  RebuildBarcode();
}

platform::FontRef BarCode::Font() const {
  return host_.ControlSurface().GetFont();
}

// Both checks come before the first change, so a refused font leaves the control as it was.
// Underline and strikethrough are cleared on the very object passed in, so a caller who keeps
// using that font sees them go.
void BarCode::SetFont(platform::FontRef font) {
  if (!font) throw Error("Font needs a font object");
  RequireFiniteSize(font, "Font");
  host_.ControlSurface().SetFont(font);
  font->SetUnderline(false);
  font->SetStrikethrough(false);
  host_.PropertyChanged(u"Font");
  RebuildBarcode();
}

bool BarCode::Enabled() const {
  return host_.Enabled();
}

// The host is told, but nothing is rebuilt.
void BarCode::SetEnabled(bool enabled) {
  host_.SetEnabled(enabled);
  host_.PropertyChanged(u"Enabled");
}

std::int32_t BarCode::BorderPixels(std::int32_t twips) const {
  // A screen of less than a twip per pixel would round the divisor to zero.
  const std::int32_t twips_per_pixel = std::max(1, RoundToInt32(state_->TwipsPerPixelY));
  // Whole division drops the remainder: at 15 twips a pixel, 150 twips are 10 pixels and 22 twips
  // are 1.
  return twips / twips_per_pixel;
}

void BarCode::SetBorder(std::int32_t& field, double pixels, std::u16string_view key) {
  const std::string name(key.begin(), key.end());
  RequireFinite(pixels, name);
  if (pixels < kLowestBorderPixels)
    throw Error(name + " must be at least " + Number(kLowestBorderPixels) + " pixels, not " + Number(pixels));
  // Too small a border is an error, but too large a one is cut to kWidestBorderPixels, which also
  // bounds the product before it is made an integer. Ten pixels at 15 twips each are stored as
  // 150.
  StoreAndRebuild(
      field,
      RoundToInt32(static_cast<double>(state_->TwipsPerPixelY) * std::min(pixels, kWidestBorderPixels)), key);
}

platform::FontRef BarCode::PrinterFont() {
  // The default font is made at the first need and then kept, so later calls return the same
  // object.
  if (!state_->PrinterFont) state_->PrinterFont = platform::Font::CreateDefault();
  return state_->PrinterFont;
}

// A null font brings back the default, through the call to PrinterFont below. The host is not told
// and nothing is rebuilt. As in SetFont, underline and strikethrough are cleared on the caller's
// own object.
void BarCode::SetPrinterFont(platform::FontRef font) {
  RequireFiniteSize(font, "PrinterFont");
  state_->PrinterFont = std::move(font);
  const platform::FontRef stored = PrinterFont();
  stored->SetUnderline(false);
  stored->SetStrikethrough(false);
}

// Converts the stored line width and bar height so that they keep their size on paper in the new
// unit. A printer is needed only when the unit really changes; setting the current one again just
// tells the host.
void BarCode::SetPrinterScaleMode(std::int32_t unit) {
  if (unit != state_->PrinterScaleMode) {
    if (!state_->PrinterObj)
      throw Error("PrinterScaleMode: converting the printer lengths needs a printer object");
    const platform::Surface& printer = *state_->PrinterObj;
    const auto single = [](double converted, const char* what) {
      // The comparison is negated so that a NaN, for which it is false, is refused along with
      // values too large for a float.
      if (!(std::abs(converted) <= std::numeric_limits<float>::max()))
        throw Error(std::string("PrinterScaleMode: ") + what + " in the new unit, " + Number(converted) +
                    ", does not fit a 32-bit float");
      return static_cast<float>(converted);
    };
    // Both lengths are converted before either is stored, so an error in the second cannot leave
    // one in the new unit and one in the old.
    const float line_width =
        single(printer.ScaleX(state_->PrinterLineWidth, state_->PrinterScaleMode, unit), "PrinterLineWidth");
    const float bar_height = single(
        printer.ScaleY(state_->PrinterBarcodeHeight, state_->PrinterScaleMode, unit), "PrinterBarcodeHeight");
    state_->PrinterLineWidth = line_width;
    state_->PrinterBarcodeHeight = bar_height;
  }
  state_->PrinterScaleMode = unit;
  host_.PropertyChanged(u"PrinterScaleMode");
}

std::shared_ptr<const platform::Image> BarCode::Picture() const {
  // The qualified name is needed: inside the class, Picture alone would find this member and not
  // the free function.
  return quorvel::Picture(*state_, host_);
}

void BarCode::CopyToClipboard() {
  quorvel::CopyToClipboard(*state_, host_);
}

// Stores both values before the single rebuild, so the encoder does not meet the new input with
// the old style. It rebuilds even when nothing differs, and raises neither the input nor the style
// change event.
void BarCode::SetInputAndStyle(const std::u16string& input, std::int32_t style) {
  if (!host_.CanPropertyChange(u"BarCodeInput")) return;
  state_->BarCodeInput = input;
  state_->BarCodeStyle = style;
  host_.PropertyChanged(u"BarCodeInput");
  host_.PropertyChanged(u"BarCodeStyle");
  RebuildBarcode();
}

// The text depends on the style and UseCheckCode at the time of the call, so set those first. The
// host is not asked for leave, and no input change event is raised.
void BarCode::SetDemoInput() {
  state_->BarCodeInput = DemoInput(state_->BarCodeStyle, state_->UseCheckCode);
  host_.PropertyChanged(u"BarCodeInput");
  RebuildBarcode();
}

// The order matters: the encoder fills the modules and the output text, the display text and
// printed width are made from them, and rendering comes after both. The event about the input is
// raised once all of this is done.
void BarCode::RebuildBarcode() {
  // Cleared first, so that whatever the encoder leaves unwritten reads as empty and not as a
  // result of the last build.
  state_->CheckCode.clear();
  state_->ISBNOutput.clear();
  state_->RejectReason.clear();

  // A style that is unknown or has no encoder skips only the encoding; the rest of the rebuild
  // still runs.
  if (const StyleInfo* style = FindStyle(state_->BarCodeStyle); style && style->encoder) {
    style->encoder(*state_, host_);
  }
  host_.PropertyChanged(u"CheckCode");
  host_.PropertyChanged(u"m_ISBNOutput");

  switch (state_->IncludeText) {
  case qv_None:
    state_->DisplayText.clear();
    break;
  case qv_BcOutput:
    state_->DisplayText = state_->BarCodeOutput;
    break;
  case qv_BcInput:
    // Element strings are read in brackets, whichever text is shown.
    state_->DisplayText = state_->GS1ElementStrings && state_->BarCodeStyle == qv_UCC_EAN128
                              ? state_->BarCodeOutput
                              : state_->BarCodeInput;
    break;
  // Other values leave the display text as it is.
  default:
    break;
  }

  // The module count becomes a width in line widths. Ten postal bars, for example, take 10 + 9 *
  // 1.5 = 23.5 of them.
  const std::size_t length = state_->Modules.size();
  float modules = static_cast<float>(length);
  if (IsUpcEanStyle(state_->BarCodeStyle)) {
    // Replaces the text chosen by IncludeText above, even for qv_None.
    state_->DisplayText = state_->BarCodeOutput;
  } else if (IsPostalStyle(state_->BarCodeStyle)) {
    // Bars a module wide with gaps of one and a half.
    modules = static_cast<float>((static_cast<double>(length) - 1) * 1.5 + static_cast<double>(length));
  } else if (TraitsOf(state_->BarCodeStyle).bearer) {
    modules = static_cast<float>(length + 50); // the bearer frame's 25 modules a side on paper
  }

  // Control characters such as a tab are blanked in the displayed text only; BarCodeInput keeps
  // them.
  for (char16_t& c : state_->DisplayText)
    if (c < 32) c = 0;

  // 95 modules at a line width of 0.033 give 3.135. DigitAllowance adds to this figure, so it has
  // to run afterwards.
  state_->PrinterBarcodeWidth = modules * state_->PrinterLineWidth;
  if (state_->PrinterObj && state_->IncludeText != qv_None && state_->DrawUpcEanStandard) DigitAllowance();

  RenderBarcode(*state_, host_);

  if (!state_->ValidInput) {
    // The last valid pair is left alone on a rejected input, so the event can offer a handler
    // something to go back to.
    host_.RaiseEvent(platform::InvalidInput{state_->LastValidInput, state_->LastValidStyle});
  } else {
    state_->LastValidInput = state_->BarCodeInput;
    state_->LastValidStyle = state_->BarCodeStyle;
  }
  host_.Refresh();
}

// The caller must have checked that there is a printer, because the digit is measured on it.
void BarCode::DigitAllowance() {
  platform::Surface& printer = *state_->PrinterObj;
  // The printer measures in its own scale mode, so the width is converted to the unit of the other
  // printer lengths before it is added to them.
  const double digit = printer.ScaleX(printer.TextWidth(u"0"), printer.ScaleMode(), state_->PrinterScaleMode);
  const float allowance = static_cast<float>(digit + 2.0 * state_->PrinterLineWidth);
  // This return has to stay ahead of the next line, which follows the retail pointer without a
  // test.
  if (!IsUpcEanStyle(state_->BarCodeStyle)) return;
  const RetailGeometry& geometry = *TraitsOf(state_->BarCodeStyle).retail;
  const std::size_t length = state_->BarCodeInput.size();
  // A trailing digit outside the bars as well when there is no add-on: UPC-A of 11 digits, UPC-E of 7.
  const int count =
      geometry.trailing_digit != 0 && length + 1 == static_cast<std::size_t>(geometry.trailing_digit) ? 2 : 1;
  // With a digit 0.2 wide and lines of 0.033 the allowance is 0.266, so two digits add 0.532.
  state_->PrinterBarcodeWidth = state_->PrinterBarcodeWidth + static_cast<float>(count) * allowance;
}

void BarCode::Show() {
  RebuildBarcode();
}

void BarCode::Resize() {
  // Size changes made by SwapExtent are passed over here, because SetOrientation rebuilds once
  // they are both done.
  if (!state_->Resizing) RebuildBarcode();
}

// Empty because drawing belongs to RebuildBarcode, which renders and then asks the host to
// refresh.
void BarCode::Paint() {}

void BarCode::HostClick() {
  host_.RaiseEvent(platform::Click{});
}
void BarCode::HostDblClick() {
  host_.RaiseEvent(platform::DblClick{});
}
void BarCode::HostMouseDown(std::int16_t button, std::int16_t shift, float x, float y) {
  host_.RaiseEvent(platform::MouseDown{{button, shift, x, y}});
}
void BarCode::HostMouseMove(std::int16_t button, std::int16_t shift, float x, float y) {
  host_.RaiseEvent(platform::MouseMove{{button, shift, x, y}});
}
void BarCode::HostMouseUp(std::int16_t button, std::int16_t shift, float x, float y) {
  host_.RaiseEvent(platform::MouseUp{{button, shift, x, y}});
}

// A style without a demo text of its own for use with a check code falls back to the plain one, so
// use_check_code may be set for any style.
std::u16string DemoInput(std::int32_t style, bool use_check_code) {
  const StyleTraits& traits = TraitsOf(style);
  return std::u16string(use_check_code && !traits.demo_input_checked.empty() ? traits.demo_input_checked
                                                                             : traits.demo_input);
}

} // namespace quorvel
