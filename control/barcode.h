// The barcode control: properties, methods and events over one control state record.
#pragma once

#include <cstdint>
#include <memory>
#include <quorvel/core/constants.h>
#include <quorvel/core/export.h>
#include <quorvel/platform/font.h>
#include <quorvel/platform/host.h>
#include <quorvel/platform/image.h>
#include <quorvel/platform/surface.h>
#include <string>

namespace quorvel {

// The control's state record stays inside the library.
struct ControlState;

class QUORVEL_EXPORT BarCode : public platform::HostedControl {
public:
  explicit BarCode(platform::ControlHost& host);
  ~BarCode() override;
  BarCode(const BarCode&) = delete;
  BarCode& operator=(const BarCode&) = delete;

  // Host notifications. Initialize comes first, then InitProperties or ReadProperties, then Show.
  void Initialize() override;
  void InitProperties() override;
  // A value that does not convert is an Error naming the store and the key; the fields read
  // before it keep their new values.
  void ReadProperties(platform::PropertyStore& store) override;
  void WriteProperties(platform::PropertyStore& store) override;
  void Show() override;
  void Resize() override;
  void Paint() override;
  void HostClick() override;
  void HostDblClick() override;
  void HostMouseDown(std::int16_t button, std::int16_t shift, float x, float y) override;
  void HostMouseMove(std::int16_t button, std::int16_t shift, float x, float y) override;
  void HostMouseUp(std::int16_t button, std::int16_t shift, float x, float y) override;

  // Properties. Writes that affect the drawing rebuild before they return.
  std::int32_t BarCodeStyle() const;
  void SetBarCodeStyle(std::int32_t style);
  const std::u16string& BarCodeInput() const;
  void SetBarCodeInput(const std::u16string& input);
  bool UseCheckCode() const;
  void SetUseCheckCode(bool use);
  std::int32_t WideNarrowRatio() const;
  void SetWideNarrowRatio(std::int32_t ratio);
  std::int32_t Code11CheckCharacters() const;
  void SetCode11CheckCharacters(std::int32_t count);
  std::int32_t CodabarStart() const;
  void SetCodabarStart(std::int32_t start);
  std::int32_t CodabarEnd() const;
  void SetCodabarEnd(std::int32_t end);
  bool Add0ToInt25() const;
  void SetAdd0ToInt25(bool add);
  bool ConvertUPCAtoE() const;
  void SetConvertUPCAtoE(bool convert);
  bool ConvertUPCEtoA() const;
  void SetConvertUPCEtoA(bool convert);
  // Off by default. On, UCC/EAN-128 reads its input as GS1 element strings: it refuses strings
  // that do not check against the table of application identifiers, encodes the GS character
  // (29) as the FNC1 separator, and its output (the human-readable line) is the bracketed form.
  bool GS1ElementStrings() const;
  void SetGS1ElementStrings(bool on);
  bool DrawUpcEanStandard() const;
  void SetDrawUpcEanStandard(bool draw);
  std::int32_t IncludeText() const;
  void SetIncludeText(std::int32_t which);
  std::int32_t TextAlignment() const;
  void SetTextAlignment(std::int32_t alignment);
  std::int32_t Orientation() const;
  void SetOrientation(std::int32_t orientation);
  std::int32_t AutoSize() const;
  void SetAutoSize(std::int32_t mode);
  Colour BarsColor() const;
  void SetBarsColor(Colour colour);
  Colour BackColor() const;
  void SetBackColor(Colour colour);
  Colour TextColor() const;
  void SetTextColor(Colour colour);
  platform::FontRef Font() const;
  // A font of a NaN or infinite size is an Error, here and for PrinterFont.
  void SetFont(platform::FontRef font);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  // Borders read in pixels and are stored in twips; a write above 50 pixels becomes 50, and one
  // below kLowestBorderPixels, NaN or infinity is an Error that changes nothing.
  static constexpr double kWidestBorderPixels = 50;
  static constexpr double kLowestBorderPixels = -32768;
  std::int32_t BorderLeft() const;
  void SetBorderLeft(double pixels);
  std::int32_t BorderRight() const;
  void SetBorderRight(double pixels);
  std::int32_t BorderTop() const;
  void SetBorderTop(double pixels);
  std::int32_t BorderBottom() const;
  void SetBorderBottom(double pixels);
  // Write only.
  void SetPrinterObj(std::shared_ptr<platform::Surface> printer);
  // Never empty: reading an empty field creates and keeps a default font.
  platform::FontRef PrinterFont();
  void SetPrinterFont(platform::FontRef font);
  std::int32_t PrinterScaleMode() const;
  // A different unit converts the line width and bar height through the printer object, which
  // must be there (an Error otherwise, with nothing changed).
  void SetPrinterScaleMode(std::int32_t unit);
  // NaN and infinity are an Error for both printer lengths: they would be drawn and saved.
  float PrinterLineWidth() const;
  void SetPrinterLineWidth(float width);
  float PrinterBarcodeHeight() const;
  void SetPrinterBarcodeHeight(float height);
  // Derived outputs of the last build; writing them is ignored.
  float PrinterBarcodeWidth() const;
  const std::u16string& BarCodeOutput() const;
  const std::u16string& CheckCode() const;
  const std::u16string& ISBNOutput() const;
  const std::u16string& UpcEanCountry() const;
  bool ValidInput() const;
  // The surface image when the input is valid, else no picture.
  std::shared_ptr<const platform::Image> Picture() const;

  // Methods.
  void SetInputAndStyle(const std::u16string& input, std::int32_t style);
  void SetDemoInput();
  void CopyToClipboard();
  // Draws the barcode on PrinterObj with its box's top-left corner at (x, y) in PrinterScaleMode
  // units; nothing at all without a printer object. The overrides are lasting property changes,
  // each applied only when given (input not empty and allowed by the host, style not -1, height
  // and line width above 0, ratio 2 or 3), followed by one rebuild if any was applied. Rejected
  // input prints nothing. The printer draws in PrinterFont and gets its own font back afterwards,
  // unless it fails on the way: its errors reach the caller with PrinterFont still in place.
  // A NaN or infinite position, or an infinite height or line width, is an Error before anything
  // changes.
  void BarcodePrint(float x, float y, const std::u16string& input = u"", std::int32_t style = -1,
                    float height = 0, float line_width = 0, std::int32_t ratio = -1);

  // Clears the outputs, encodes, chooses the text, computes the printed width and draws.
  void RebuildBarcode();

  const ControlState& State() const;
  platform::ControlHost& Host() { return host_; }

private:
  std::int32_t BorderPixels(std::int32_t twips) const;
  void SetBorder(std::int32_t& field, double pixels, std::u16string_view key);
  // Store, notify and rebuild: the shape of most writes.
  template <typename T> void StoreAndRebuild(T& field, T value, std::u16string_view key);
  void SwapExtent();
  void DigitAllowance();

  platform::ControlHost& host_;
  std::unique_ptr<ControlState> state_;
};

// The sample input that SetDemoInput puts in for a style.
QUORVEL_EXPORT std::u16string DemoInput(std::int32_t style, bool use_check_code);

} // namespace quorvel
