/*
 * Runs a BarCode control on an in-memory host and offers it as Symbol, a value that can be copied.
 * Symbol::Impl ties together the host, the control, the record of what the control drew, and what
 * is known of the input, such as the number as printed or a refusal fixed beforehand. A symbol is
 * made by showing the control, handing it input and style, calling Review and applying the
 * settings. Review works out the refusal that Valid and Reason use, so a change of input or style
 * has to end with it. Printing lends the control a printer for one page.
 */
#include "control/barcode.h"
#include "control/printed_number.h"
#include "control/properties.h"
#include "core/text.h"
#include "headless/bounds_surface.h"
#include "headless/cairo_surface.h"
#include "headless/json_store.h"
#include "headless/memory_clipboard.h"
#include "headless/memory_host.h"
#include "headless/png.h"
#include "headless/print_queue.h"
#include "headless/printer_surface.h"
#include "headless/vector_picture.h"
#include "headless/whole_dots.h"
#include "headless/whole_file.h"
#include "platform/colour.h"
#include "symbologies/gs1.h"
#include "symbologies/styles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <quorvel/quorvel.h>
#include <unistd.h>

namespace quorvel {

namespace {

namespace fs = std::filesystem;

// The command's screen: 96 dpi.
constexpr float kTwipsPerPixel = 15;

// The cast to unsigned char matters: tolower is undefined for negative values other than EOF, and
// the bytes of UTF-8 text can be negative where char is signed.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// The picture formats: one row each. The vector formats draw what the control's surface drew.
struct PictureWriter {
  std::string_view name;
  std::vector<std::uint8_t> (*write)(const BarCode& control, const platform::DrawingRecord& drawing);
};
// 72 points and 96 pixels to the inch give 0.75, so a picture 200 pixels wide becomes 150 points
// wide.
constexpr double kPointsPerPixel = 72.0 / 96;
// The names are lower case because RequirePictureWriter lowers what it looks for. The writers run
// only after Picture or Save has found the symbol valid.
const std::array kPictureWriters{
    PictureWriter{"png",
                  [](const BarCode& control, const platform::DrawingRecord&) {
                    return platform::EncodePng(*control.Picture());
                  }},
    PictureWriter{"svg",
                  [](const BarCode&, const platform::DrawingRecord& drawing) {
                    return platform::RenderVectorPicture(drawing, platform::PictureFormat::kSvg,
                                                         kPointsPerPixel);
                  }},
    PictureWriter{"pdf",
                  [](const BarCode&, const platform::DrawingRecord& drawing) {
                    return platform::RenderVectorPicture(drawing, platform::PictureFormat::kPdf,
                                                         kPointsPerPixel);
                  }},
    PictureWriter{"eps",
                  [](const BarCode&, const platform::DrawingRecord& drawing) {
                    return platform::RenderVectorPicture(drawing, platform::PictureFormat::kEps,
                                                         kPointsPerPixel);
                  }},
};

const PictureWriter& RequirePictureWriter(std::string_view format) {
  const std::string name = Lower(format);
  for (const PictureWriter& writer : kPictureWriters)
    if (writer.name == name) return writer;
  std::string known;
  for (const PictureWriter& writer : kPictureWriters)
    known += (known.empty() ? "" : ", ") + std::string(writer.name);
  throw Error("unknown picture format \"" + std::string(format) + "\"; the formats are: " + known);
}

std::string FormatOfPath(const fs::path& path) {
  std::string extension = path.extension().string();
  // A file named just ".png" has no extension for std::filesystem and fails here too.
  if (extension.empty()) throw Error("cannot tell the format of \"" + path.string() + "\" from its name");
  return extension.substr(1);
}

platform::PrintTarget PrintTargetByName(std::string_view format) {
  // A made-up file name lets format names and file extensions share one lookup: "PDF" is looked up
  // as page.pdf.
  return platform::PrintTargetForPath(fs::path("page." + Lower(format)));
}

std::int32_t RequireStyle(std::string_view name) {
  const StyleInfo* style = FindStyleByName(name);
  if (style) return style->number;
  std::string message = "unknown style \"" + std::string(name) + "\"";
  const auto closest = ClosestStyles(name);
  for (std::size_t i = 0; i < closest.size(); ++i)
    message += std::string(i == 0 ? "; did you mean " : ", ") + std::string(closest[i]->display_name);
  throw Error(message + (closest.empty() ? "" : "?"));
}

std::string DisplayName(std::int32_t style) {
  const StyleInfo* info = FindStyle(style);
  return info ? std::string(info->display_name) : "style " + std::to_string(style);
}

std::int32_t RequireStyle(int number) {
  // The range in the text is written by hand and has to follow the style table.
  if (!FindStyle(number)) throw Error("unknown style number " + std::to_string(number) + " (0 to 35)");
  return number;
}

// The shortest text that reads back as the same number.
template <typename Number> std::string FormatNumber(Number value) {
  // std::to_chars ignores the locale, so the decimal sign is a point everywhere, and 32 characters
  // hold the shortest form of a double.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The text form of a value, as ParsePropertyValue reads it back.
std::string FormatPropertyValue(const PropertyInfo& property, const PropertyValue& value) {
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
  if (const auto* text = std::get_if<std::u16string>(&value)) return platform::ToUtf8(*text);
  // A Single property is carried as a double, so it is narrowed before it is written: a float 0.1
  // widened to double would read 0.10000000149011612.
  if (const auto* number = std::get_if<double>(&value))
    return property.type == PropertyType::kSingle ? FormatNumber(static_cast<float>(*number))
                                                  : FormatNumber(*number);
  if (const auto* font = std::get_if<platform::FontRef>(&value)) {
    if (!*font) return "";
    std::string text = platform::ToUtf8((*font)->Name()) + "," + FormatNumber((*font)->Size());
    if ((*font)->Bold()) text += ",bold";
    if ((*font)->Italic()) text += ",italic";
    return text;
  }
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    if (property.type == PropertyType::kEnumeration) {
      // A value that matches no constant falls through to the plain number at the end.
      for (const EnumConstant& constant : EnumConstants(property.enumeration))
        if (constant.value == *number) return std::string(constant.name);
    }
    // Negative colour values are left as plain numbers. The buffer holds the hash sign, six digits
    // and the closing zero, as in #003366.
    if (property.type == PropertyType::kColour && *number >= 0) {
      char text[8];
      std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(platform::HostColourToRgb(*number)));
      return text;
    }
    return std::to_string(*number);
  }
  return "";
}

std::vector<std::uint8_t> ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("cannot read \"" + path.string() + "\"");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own for a page printed into memory, gone with its contents afterwards.
class ScratchFolder {
public:
  ScratchFolder() {
    // mkdtemp replaces the six X in place and creates the folder under a name not yet taken, so
    // the text must be writable and path_ is set only afterwards.
    std::string pattern = (fs::temp_directory_path() / "quorvel-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw Error("cannot make a scratch folder in " + fs::temp_directory_path().string());
    path_ = pattern;
  }
  ~ScratchFolder() {
    // The error code form keeps a failed removal from throwing out of a destructor, which would
    // end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& Path() const { return path_; }

private:
  fs::path path_;
};

// Lengths that a page can hold, within the command's limits: finite, the page's from 1 mm, the
// position and the overrides not negative (an override of 0 keeps the property).
void RequirePrintable(const PrintSettings& settings) {
  const auto check = [](double value, double low, double high, const char* what) {
    // Written as a negated range test so that NaN fails too: comparisons with NaN are false, so a
    // test for too low or too high would let it through. Infinity fails the upper limit.
    if (!(value >= low && value <= high))
      throw Error(std::string("print settings: ") + what + " must be a finite number from " +
                  FormatNumber(low) + " to " + FormatNumber(high) + ", not " + FormatNumber(value));
  };
  check(settings.x_mm, 0, kLargestPageMm, "the position");
  check(settings.y_mm, 0, kLargestPageMm, "the position");
  check(settings.module_mm, 0, kLargestModuleMm, "the module");
  check(settings.height_mm, 0, kLargestBarHeightMm, "the height");
  check(settings.page_width_mm, kSmallestPageMm, kLargestPageMm, "the page width");
  check(settings.page_height_mm, kSmallestPageMm, kLargestPageMm, "the page height");
  check(settings.dots_per_inch, 0, 9600, "the resolution");
}

std::unique_ptr<platform::CairoSurface> ObservedControlSurface(platform::DrawingRecord& drawing) {
  auto surface = platform::CreateControlSurface(kTwipsPerPixel, kTwipsPerPixel);
  // The surface reports to the record through this pointer, so the record has to outlive it; the
  // order of the members in Impl sees to that.
  surface->SetDrawingObserver(&drawing);
  return surface;
}

} // namespace

// Control and host refer to each other and the surface refers to drawing, so an Impl has to stay
// at one address. Moving a Symbol hands over the pointer alone, and copying one builds a new Impl.
struct Symbol::Impl {
  Impl()
      : host(ObservedControlSurface(drawing), platform::CreateMeasuringBox(kTwipsPerPixel, kTwipsPerPixel),
             std::make_unique<platform::MemoryClipboard>(),
             {.twips_per_pixel_x = kTwipsPerPixel, .twips_per_pixel_y = kTwipsPerPixel, .keep_log = false}),
        control(host) {
    host.Attach(&control);
    control.Initialize();
  }

  // A long-lived symbol keeps no history of the events it raised; its host keeps no log.
  void ForgetHostEvents() { host.events.clear(); }

  void Apply(Settings settings) {
    for (const auto& [name, value] : settings)
      Set(name, value);
  }

  void Set(std::string_view name, std::string_view value) {
    const PropertyInfo& property = RequireProperty(name);
    // The value is parsed before the write, so one that does not convert leaves the control as it
    // was.
    WritePropertyByName(control, name, ParsePropertyValue(property, value));
    // A new input by name is the control's input, as SetData's.
    if (property.name == "BarCodeInput") {
      // Left in place, the old number or refusal would go on being held against the new input by
      // Review.
      number.reset();
      given_refusal.clear();
    }
    ForgetHostEvents();
    Review();
  }

  // Prints on a page of the target written to path; false when the input is rejected. The
  // printer is there for the build too, so that the retail digits are measured in its font.
  bool Print(platform::PrintTarget target, const fs::path& path, const PrintSettings& settings) {
    // Checked before validity, so bad settings are an Error for a rejected symbol too.
    RequirePrintable(settings);
    if (!Valid()) return false;
    const platform::PageSetup page{.width_mm = settings.page_width_mm,
                                   .height_mm = settings.page_height_mm,
                                   .dots_per_inch = settings.dots_per_inch};
    auto printer = std::make_shared<platform::PrinterSurface>(target, path, page);
    // In front of the printer, so that a symbol off the page is refused as the command refuses it.
    auto bounds = std::make_shared<BoundsSurface>(printer);
    control.SetPrinterObj(bounds);
    // Takes the printer out again on each way out, exceptions included; otherwise the control
    // would keep a printer whose page is over.
    struct DropPrinter {
      Impl& impl;
      ~DropPrinter() {
        impl.control.SetPrinterObj(nullptr);
        impl.ForgetHostEvents();
      }
    } drop{*this};
    // The unit has to be set before BarcodePrint, whose lengths are given in millimetres.
    control.SetPrinterScaleMode(qv_Millimeters);
    control.RebuildBarcode();
    control.BarcodePrint(static_cast<float>(settings.x_mm), static_cast<float>(settings.y_mm), u"", -1,
                         static_cast<float>(settings.height_mm), PrintedModule(settings, *printer));
    // The control has been built anew for the printer, so validity is settled a second time before
    // the page is finished.
    Review();
    if (!Valid()) return false;
    // Finish comes last, so it is not reached for rejected input or for a symbol that the page
    // check refuses.
    CheckOnPage(bounds->Drawn(), page);
    printer->Finish();
    return true;
  }

  // The module asked for (0: the control's own), in whole dots on a raster page, as the command
  // prints it.
  float PrintedModule(const PrintSettings& settings, const platform::PrinterSurface& printer) const {
    if (printer.Target() != platform::PrintTarget::kPng) return static_cast<float>(settings.module_mm);
    const double module_mm = settings.module_mm > 0 ? settings.module_mm : control.PrinterLineWidth();
    const double dpi = printer.DotsPerInch();
    const platform::WholeDots dots = platform::WholeDotsOfMillimetres(module_mm, dpi);
    // At 300 dots to the inch a dot is 25.4 / 300 = 0.0847 mm, so a module of 4 dots is 0.339 mm.
    // When nothing had to change, the setting itself goes on, and its 0 still means the control's
    // own width.
    return dots.changed ? static_cast<float>(platform::MillimetresOfDots(dots.whole, dpi))
                        : static_cast<float>(settings.module_mm);
  }

  // After a change: what the door refuses of what the control accepted, or would read otherwise.
  void Review() {
    // The cases are tried in this order: a number as printed is checked for the current style,
    // else a refusal fixed beforehand is repeated, else another reading of the digits is looked
    // for, unless the control's own was asked for. An empty refusal means no objection.
    refusal.clear();
    if (number) {
      if (std::string fault = CheckPrintedNumber(control, ReadPrintedNumber(*number, control.BarCodeStyle()));
          !fault.empty())
        refusal = DisplayName(control.BarCodeStyle()) + " refuses the number " + *number + ": " + fault;
    } else if (!given_refusal.empty()) {
      refusal = given_refusal;
    } else if (!control_input) {
      // InCTerms in the C interface looks for the end of this text word for word, so both have to
      // change together.
      if (std::string other = OtherReading(control); !other.empty())
        refusal = other + "; for the UPC-A number with its check digit use Symbol::FromNumber, or "
                          "Symbol::AsControlInput for this reading";
    }
  }

  // The input a door hands the control: a number as printed is read for the style.
  void Take(std::int32_t style, std::string_view data) {
    // The data as given is the fallback: when the number cannot be read for the style, the control
    // still gets it and Data shows it. "4006381333931" read for EAN-13 reaches the control as
    // 400638133393, without its check digit.
    std::u16string input = platform::FromUtf8(data);
    if (number) {
      const PrintedNumber printed = ReadPrintedNumber(*number, style);
      if (printed.refusal.empty()) input = platform::FromUtf8(printed.input);
    }
    control.SetInputAndStyle(input, style);
  }

  bool Valid() const { return control.ValidInput() && refusal.empty(); }

  std::optional<std::string> number; // the number as printed the input came from
  std::string given_refusal;         // why what was given is refused before the build
  bool control_input = false;        // the control's reading is wanted as it is
  std::string refusal;

  // Before the host, whose surface reports to it.
  platform::DrawingRecord drawing;
  // Declared before the control, which is constructed with it and is destroyed first.
  platform::MemoryHost host;
  BarCode control;
};

Symbol::Symbol(std::string_view style, std::string_view data, Settings settings)
    : Symbol(static_cast<int>(RequireStyle(style)), data, settings) {}

// The input goes in once the control is shown. The settings come last, so they act on a symbol
// that has its data, and a BarCodeInput among them replaces that data.
Symbol::Symbol(int style, std::string_view data, Settings settings) : impl_(std::make_unique<Impl>()) {
  impl_->control.InitProperties();
  impl_->control.Show();
  impl_->control.SetInputAndStyle(platform::FromUtf8(data), RequireStyle(style));
  impl_->ForgetHostEvents();
  impl_->Review();
  impl_->Apply(settings);
}

Symbol::Symbol(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

namespace {

// A new instance, shown, before its input.
template <typename Impl> std::unique_ptr<Impl> Shown() {
  // A template because Symbol::Impl is private and cannot be named outside the class; the members
  // that call this pass it as the argument.
  auto impl = std::make_unique<Impl>();
  impl->control.InitProperties();
  impl->control.Show();
  return impl;
}

} // namespace

Symbol Symbol::FromNumber(std::string_view number, std::string_view style, Settings settings) {
  auto impl = Shown<Impl>();
  // Stored before Take, which reads the digits from here.
  impl->number = std::string(number);
  std::optional<std::int32_t> chosen = style.empty() ? StyleForNumber(number) : RequireStyle(style);
  if (!chosen) {
    // No style to read it in: rejected under EAN-13, the commonest, with the reason.
    impl->number.reset();
    impl->control_input = true;
    impl->control.SetInputAndStyle(platform::FromUtf8(number), qv_EAN_13);
    // Review hands this on, so the symbol is rejected even if the control accepts the digits as
    // EAN-13.
    impl->given_refusal =
        "cannot tell the style of the number \"" + std::string(number) +
        "\" by its length (8 EAN-8, 10 ISBN, 12 UPC-A, 13 EAN-13, 14 ITF-14); give the style";
  } else {
    impl->Take(*chosen, number);
  }
  impl->ForgetHostEvents();
  impl->Review();
  impl->Apply(settings);
  return Symbol(std::move(impl));
}

Symbol Symbol::Gs1(std::string_view element_strings, Settings settings) {
  auto impl = Shown<Impl>();
  impl->control.SetGS1ElementStrings(true);
  const Gs1Reading reading = ReadBracketedGs1(element_strings);
  if (reading.refusal.empty()) {
    impl->control.SetInputAndStyle(Gs1SymbolData(reading.elements), qv_UCC_EAN128);
  } else {
    // The text goes in as given, so that Data returns it; given_refusal keeps the symbol rejected
    // even if the control could encode the brackets as plain characters.
    impl->control.SetInputAndStyle(platform::FromUtf8(element_strings), qv_UCC_EAN128);
    impl->given_refusal = "UCC/EAN-128 refuses the element strings \"" + std::string(element_strings) +
                          "\": " + reading.refusal;
  }
  impl->ForgetHostEvents();
  impl->Review();
  impl->Apply(settings);
  return Symbol(std::move(impl));
}

Symbol Symbol::AsControlInput(std::string_view style, std::string_view data, Settings settings) {
  auto impl = Shown<Impl>();
  // Makes Review skip the search for another reading, which is the one difference from the plain
  // constructor.
  impl->control_input = true;
  impl->control.SetInputAndStyle(platform::FromUtf8(data), RequireStyle(style));
  impl->ForgetHostEvents();
  impl->Review();
  impl->Apply(settings);
  return Symbol(std::move(impl));
}

std::vector<StyleDescription> Symbol::Styles() {
  std::vector<StyleDescription> styles;
  // Qualified, since a bare Styles() in here would name this member itself.
  for (const StyleInfo& style : quorvel::Styles()) {
    StyleDescription entry{
        style.number, std::string(style.constant_name), std::string(style.display_name), {}};
    // Splits at the commas: "A, B" gives "A" and leaves " B", whose leading space is dropped; with
    // no further comma rest becomes empty and the loop ends. Empty pieces are skipped.
    for (std::string_view rest = style.aliases; !rest.empty();) {
      const std::size_t comma = rest.find(',');
      std::string_view alias = rest.substr(0, comma);
      while (alias.starts_with(' '))
        alias.remove_prefix(1);
      if (!alias.empty()) entry.aliases.emplace_back(alias);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    styles.push_back(std::move(entry));
  }
  return styles;
}

Symbol::Symbol(const Symbol& other) : impl_(std::make_unique<Impl>()) {
  // The control is bound to its host, so a copy is made by writing the properties into a store and
  // reading them into a new control. The host's extent and the members beside the control are
  // carried over by hand; a new member of that kind needs its own line here.
  platform::JsonPropertyStore store;
  other.impl_->control.WriteProperties(store);
  impl_->control.ReadProperties(store);
  impl_->control.Show();
  impl_->host.ResizeControl(other.impl_->host.Width(), other.impl_->host.Height());
  impl_->ForgetHostEvents();
  impl_->number = other.impl_->number;
  impl_->given_refusal = other.impl_->given_refusal;
  impl_->control_input = other.impl_->control_input;
  impl_->refusal = other.impl_->refusal;
}

Symbol& Symbol::operator=(const Symbol& other) {
  // The copy is complete before it is moved in, so a failure while copying leaves this symbol
  // unchanged.
  if (this != &other) *this = Symbol(other);
  return *this;
}

// Defaulted here, where Impl is complete, as unique_ptr needs that to delete it. A moved-from
// symbol holds no Impl and can only be assigned to or destroyed.
Symbol::Symbol(Symbol&&) noexcept = default;
Symbol& Symbol::operator=(Symbol&&) noexcept = default;
Symbol::~Symbol() = default;

void Symbol::SetStyle(std::string_view style) {
  // An unknown style throws here, before anything has changed.
  const std::int32_t number = RequireStyle(style);
  if (impl_->number)
    impl_->Take(number, *impl_->number);
  else
    impl_->control.SetBarCodeStyle(number);
  impl_->ForgetHostEvents();
  impl_->Review();
}

void Symbol::SetData(std::string_view data) {
  // From here on the data is plain control input, with no check digit taken off, so the earlier
  // number and refusal no longer apply.
  impl_->number.reset();
  impl_->given_refusal.clear();
  impl_->control.SetBarCodeInput(platform::FromUtf8(data));
  impl_->ForgetHostEvents();
  impl_->Review();
}

void Symbol::Set(std::string_view property, std::string_view value) {
  impl_->Set(property, value);
}

std::string Symbol::Get(std::string_view property) const {
  return FormatPropertyValue(RequireProperty(property), ReadPropertyByName(impl_->control, property));
}

void Symbol::Resize(int width_pixels, int height_pixels) {
  // The product in 64 bits: two sides of an int each can overflow one.
  if (width_pixels < 1 || height_pixels < 1 || width_pixels > platform::kPictureSideLimit ||
      height_pixels > platform::kPictureSideLimit ||
      std::int64_t{width_pixels} * height_pixels > platform::kPicturePixelLimit)
    throw Error("a symbol's extent is at least one pixel each way and at most " +
                std::to_string(platform::kPicturePixelLimit) + " pixels in all, not " +
                std::to_string(width_pixels) + "x" + std::to_string(height_pixels));
  // The host takes its extent in twips: 200 pixels are 3000.
  impl_->host.ResizeControl(static_cast<float>(width_pixels) * kTwipsPerPixel,
                            static_cast<float>(height_pixels) * kTwipsPerPixel);
  impl_->ForgetHostEvents();
}

int Symbol::Style() const {
  return impl_->control.BarCodeStyle();
}

std::string Symbol::StyleName() const {
  const StyleInfo* style = FindStyle(Style());
  return style ? std::string(style->constant_name) : std::to_string(Style());
}

std::string Symbol::Data() const {
  return platform::ToUtf8(impl_->control.BarCodeInput());
}

bool Symbol::Valid() const {
  return impl_->Valid();
}

std::string Symbol::Reason() const {
  if (Valid()) return "";
  // The refusal from Review goes first, as the control may have accepted the input it objects to.
  // The control's own reason is joined on after "it", so it has to read as the rest of that
  // sentence.
  if (!impl_->refusal.empty()) return impl_->refusal;
  const StyleInfo* style = FindStyle(Style());
  const std::string name = style ? std::string(style->display_name) : "style " + std::to_string(Style());
  const std::u16string& reason = impl_->control.State().RejectReason;
  return name + " rejects the input \"" + Data() + "\"" +
         (reason.empty() ? "" : ": it " + platform::ToUtf8(reason));
}

std::string Symbol::Output() const {
  return platform::ToUtf8(impl_->control.BarCodeOutput());
}

std::string Symbol::CheckCode() const {
  return platform::ToUtf8(impl_->control.CheckCode());
}

std::string Symbol::IsbnLine() const {
  return platform::ToUtf8(impl_->control.ISBNOutput());
}

std::string Symbol::Country() const {
  return platform::ToUtf8(impl_->control.UpcEanCountry());
}

std::string Symbol::Modules() const {
  return platform::ToUtf8(impl_->control.State().Modules);
}

std::vector<std::uint8_t> Symbol::Picture(std::string_view format) const {
  // Looked up before the validity test, so an unknown format is an Error for a rejected symbol
  // too.
  const PictureWriter& writer = RequirePictureWriter(format);
  if (!Valid()) return {};
  return writer.write(impl_->control, impl_->drawing);
}

bool Symbol::Save(const fs::path& path) const {
  const PictureWriter& writer = RequirePictureWriter(FormatOfPath(path));
  if (!Valid()) return false;
  platform::WriteWholeFile(path, writer.write(impl_->control, impl_->drawing));
  return true;
}

std::vector<std::string> Symbol::PictureFormats() {
  std::vector<std::string> names;
  for (const PictureWriter& writer : kPictureWriters)
    names.emplace_back(writer.name);
  return names;
}

bool Symbol::Print(const fs::path& path, const PrintSettings& settings) {
  return impl_->Print(platform::PrintTargetForPath(path), path, settings);
}

std::optional<QueueJob> Symbol::PrintToQueue(std::string_view queue, const PrintSettings& settings) {
  // Resolved first, so a missing queue is reported before printing alters the symbol.
  const std::string name = platform::ResolvePrintQueue(std::string(queue));
  // Lives to the end of the function, so the page is still there while the job is sent and
  // followed.
  ScratchFolder scratch;
  const fs::path page = scratch.Path() / "page.pdf";
  if (!impl_->Print(platform::PrintTarget::kPdf, page, settings)) return std::nullopt;
  const platform::PrintJob job = platform::SubmitPrintJob(name, page.string(), false, "quorvel");
  constexpr const char* kStates[] = {"done", "failed", "waiting"}; // as PrintJob::State
  // The state serves as an index, so the words must stand in the order of the enum's values.
  return QueueJob{job.id, kStates[static_cast<int>(job.state)], job.reason};
}

std::vector<std::uint8_t> Symbol::PrintBytes(std::string_view format, const PrintSettings& settings) {
  const platform::PrintTarget target = PrintTargetByName(format);
  ScratchFolder scratch;
  const fs::path page = scratch.Path() / ("page." + Lower(format));
  if (!impl_->Print(target, page, settings)) return {};
  // The bytes are read into the result before the scratch folder is removed on return.
  return ReadWholeFile(page);
}

} // namespace quorvel
