// The control state record: every property and derived value of one BarCode instance.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <quorvel/core/constants.h>
#include <string>

namespace quorvel {

namespace platform {
class Font;
class Surface;
} // namespace platform

// Fields in the order of the record; all start zero, empty or without reference.
struct ControlState {
  float PrinterLineWidth = 0;
  float PrinterBarcodeHeight = 0;
  std::int32_t PrinterScaleMode = 0;
  std::int32_t BarCodeStyle = 0;
  std::int32_t WideNarrowRatio = 0;
  bool UseCheckCode = false;
  std::u16string BarCodeInput;
  std::u16string BarCodeOutput;
  std::u16string DisplayText;
  bool ValidInput = false;
  std::int32_t IncludeText = 0;
  std::int32_t TextAlignment = 0;
  bool Add0ToInt25 = false;
  std::int32_t CodabarStart = 0;
  std::int32_t CodabarEnd = 0;
  std::int32_t Code11CheckCharacters = 0;
  std::shared_ptr<platform::Surface> PrinterObj;
  float PrinterDigitFontSize = 0;
  bool DrawUpcEanStandard = false;
  std::uint8_t InkTop = 0;
  std::uint8_t InkBottom = 0;
  std::uint8_t InkHeight = 0;
  bool ConvertUPCAtoE = false;
  bool ConvertUPCEtoA = false;
  std::u16string UpcEanCountry;
  float PrinterInkTop = 0;
  float PrinterInkBottom = 0;
  float PrinterInkHeight = 0;
  float PrinterBarcodeWidth = 0;
  std::u16string CheckCode;
  Colour BarsColor = 0;
  std::int32_t BorderLeft = 0;
  std::int32_t BorderRight = 0;
  std::int32_t BorderTop = 0;
  std::int32_t BorderBottom = 0;
  std::int32_t AutoSize = 0;
  std::u16string ISBNOutput;
  std::shared_ptr<platform::Font> PrinterFont;
  std::u16string LastValidInput;
  std::int32_t LastValidStyle = 0;
  std::int32_t Orientation = 0;
  std::u16string CharSet;
  std::u16string Modules;
  float TwipsPerPixelX = 0;
  float TwipsPerPixelY = 0;
  bool Resizing = false;
  // Why the last build rejected its input, in words; empty when it was accepted.
  std::u16string RejectReason;
  // UCC/EAN-128 reads its input as GS1 element strings: the GS character (29) is an FNC1
  // separator and the output is the bracketed form.
  bool GS1ElementStrings = false;
};

// Rounding of reals to whole numbers: nearest, halves to even (the default FP rounding mode).
inline double RoundHalfEven(double value) {
  return std::nearbyint(value);
}
inline std::int32_t RoundToInt32(double value) {
  return static_cast<std::int32_t>(std::nearbyint(value));
}

} // namespace quorvel
