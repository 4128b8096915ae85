// The one-call face of the library: a barcode from a style and its data, with its outputs, its
// picture and its print. It runs the BarCode control on the headless host and does the host's
// part for the caller. Text is UTF-8 throughout.
//
//   quorvel::Symbol symbol("EAN13", "400638133393");
//   symbol.Save("ean13.png");
//
// Rejected input is a value, never an exception: Valid() is false, Reason() says why, and no
// picture, file or page is made. Platform faults (a file that cannot be written, an unknown
// style, property or format name, a value that does not convert) are quorvel::Error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <quorvel/core/export.h>
#include <quorvel/platform/error.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel {

// Property settings by name, applied in order: {"IncludeText", "qv_BcInput"}, {"BarsColor", "#003366"}.
// Values are text as the command's --set takes them.
using Settings = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// A page and where the barcode goes on it; lengths in millimetres.
struct PrintSettings {
  double x_mm = 10; // top-left corner of the symbol on the page
  double y_mm = 10;
  double module_mm = 0;       // the narrow bar; 0 keeps PrinterLineWidth
  double height_mm = 0;       // the bars; 0 keeps PrinterBarcodeHeight
  double page_width_mm = 210; // A4
  double page_height_mm = 297;
  double dots_per_inch = 0; // 0: 300 for a PNG page, 1200 device pixels for a document
};

// One of the styles, as Symbol::Styles lists them.
struct StyleDescription {
  int number;                       // 14
  std::string name;                 // "qv_EAN_13"
  std::string display_name;         // "EAN-13"
  std::vector<std::string> aliases; // other names it goes by: "EAN"
};

// How a print job sent to a queue ended, as the queue reported it.
struct QueueJob {
  int id = 0;
  std::string state;  // "done", "failed", or "waiting" when the queue still had it after 30 s
  std::string reason; // the queue's reason for a failed or waiting job; may be empty
};

class QUORVEL_EXPORT Symbol {
public:
  // The style by constant name ("qv_EAN_13", "EAN_13"), everyday name ("EAN13", "UPC-A", "ITF14",
  // "GS1-128", "Code 128") or number ("14"); case and separators do not matter. An unknown style
  // or setting is an Error.
  // Data that the control would read as another number than the digits given is a rejected
  // symbol whose Reason names FromNumber and AsControlInput.
  Symbol(std::string_view style, std::string_view data, Settings settings = {});
  Symbol(int style, std::string_view data, Settings settings = {});
  // A number as printed on a product, with its check digit ("4006381333931", "036000291452",
  // "0-306-40615-2", "4006381333931+12" with an add-on): the check digit is checked and the
  // control gets the number without it. The style is told by the length when empty (8 EAN-8,
  // 10 ISBN, 12 UPC-A, 13 EAN-13, 14 ITF-14). A wrong check digit, or a number of no style, is
  // a rejected symbol whose Reason says why ("check digit should be 2, not 3").
  static Symbol FromNumber(std::string_view number, std::string_view style = "", Settings settings = {});
  // GS1 element strings in the bracketed form, "(01)09501101530003(17)140704(10)AB-123": each is
  // checked against the table of application identifiers (length, character set, check digit,
  // date), and the symbol is UCC/EAN-128 with GS1ElementStrings on, FNC1 separators where
  // needed and the bracketed form in its human-readable line. A failing element string is a
  // rejected symbol whose Reason names it.
  static Symbol Gs1(std::string_view element_strings, Settings settings = {});
  // The control's own reading of the data, also where the constructor refuses it as another
  // number than the digits given (twelve digits under UPC-A or UPC-E, which the control reads as
  // a UPC-E number with a five-digit add-on).
  static Symbol AsControlInput(std::string_view style, std::string_view data, Settings settings = {});
  // The 36 styles in the order of their numbers.
  static std::vector<StyleDescription> Styles();

  Symbol(const Symbol& other);
  Symbol& operator=(const Symbol& other);
  Symbol(Symbol&&) noexcept;
  Symbol& operator=(Symbol&&) noexcept;
  ~Symbol();

  // A symbol made from a number as printed reads the number again for the new style.
  void SetStyle(std::string_view style);
  // The control's input from now on, under the constructor's rule.
  void SetData(std::string_view data);
  // Any writable property by name (case-insensitive), value as text.
  void Set(std::string_view property, std::string_view value);
  // Any readable property by name, as text in the form Set takes.
  std::string Get(std::string_view property) const;
  // The control's extent in screen pixels of 96 dpi; with AutoSize on, the control keeps its
  // own extent along the barcode.
  void Resize(int width_pixels, int height_pixels);

  int Style() const;
  std::string StyleName() const; // "qv_EAN_13"
  std::string Data() const;
  // False when the control rejects the input or the door refuses it (a wrong check digit, an
  // element string that fails, another number than the digits given).
  bool Valid() const;
  // Why the input was rejected or refused; empty when it is valid.
  std::string Reason() const;
  std::string Output() const; // BarCodeOutput
  std::string CheckCode() const;
  std::string IsbnLine() const; // ISBNOutput
  std::string Country() const;  // UpcEanCountry
  std::string Modules() const;  // "1" bar, "0" space, per narrow module

  // The control's picture in a format by name ("png", or the vectors "svg", "pdf", "eps"); empty
  // when the input is rejected.
  std::vector<std::uint8_t> Picture(std::string_view format = "png") const;
  // The picture in the format of the file's extension; false (and no file) when rejected. The
  // file is written whole or not at all.
  bool Save(const std::filesystem::path& path) const;
  // The picture formats Picture and Save know.
  static std::vector<std::string> PictureFormats();

  // Prints the barcode with BarcodePrint on one page: a PDF, SVG or PostScript document or a PNG
  // raster page, by the file's extension or by name. The module and height given are lasting
  // property changes, and the printer's unit becomes millimetres. False (and no file, no bytes)
  // when rejected.
  bool Print(const std::filesystem::path& path, const PrintSettings& settings = {});
  std::vector<std::uint8_t> PrintBytes(std::string_view format, const PrintSettings& settings = {});
  // Prints as Print does on a PDF page and sends it to a CUPS print queue, the default one when
  // queue is empty, following the job to its end; nothing (and no job) when rejected. A queue
  // that is not there, or a library built without CUPS, is an Error.
  std::optional<QueueJob> PrintToQueue(std::string_view queue = {}, const PrintSettings& settings = {});

private:
  struct Impl;
  explicit Symbol(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

} // namespace quorvel
