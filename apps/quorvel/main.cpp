// quorvel: encode a barcode with the control on a headless host, and report what it derived.
#include "apps/quorvel/dump.h"
#include "apps/quorvel/print_options.h"
#include "control/barcode.h"
#include "control/properties.h"
#include "platform/cairo_surface.h"
#include "platform/desktop_clipboard.h"
#include "platform/error.h"
#include "platform/json_store.h"
#include "platform/memory_clipboard.h"
#include "platform/memory_host.h"
#include "platform/png.h"
#include "platform/text.h"
#include "symbologies/styles.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

constexpr int kAccepted = 0;
constexpr int kRejected = 1;
constexpr int kFailed = 2;

struct Options {
  std::string style;
  std::optional<std::string> data;
  std::vector<std::string> settings;
  std::string load;
  std::string save;
  bool demo = false;
  bool list_styles = false;
  bool dump = false;
  std::string output;
  std::string format;
  std::optional<int> width;
  std::optional<int> height;
  double dpi = 96;
  bool copy = false;
  apps::PrintOptions print;
};

// The picture format: --format, else the output file's extension.
std::string PictureFormat(const Options& options) {
  std::string format = options.format;
  if (format.empty()) {
    format = std::filesystem::path(options.output).extension().string();
    if (!format.empty()) format.erase(0, 1);
  }
  std::transform(format.begin(), format.end(), format.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (format != "png")
    throw CLI::ValidationError("--output", "cannot tell the picture format of \"" + options.output +
                                               "\"; name a .png file or give --format png");
  return format;
}

int ListStyles() {
  for (const StyleInfo& style : Styles())
    std::printf("%2d  %-24s %s\n", style.number, std::string(style.constant_name).c_str(),
                std::string(style.display_name).c_str());
  return kAccepted;
}

std::int32_t ParseStyle(const std::string& name) {
  const StyleInfo* style = FindStyleByName(name);
  if (!style) throw CLI::ValidationError("--style", "unknown style \"" + name + "\" (see --list-styles)");
  return style->number;
}

void ApplySetting(BarCode& control, const std::string& setting) {
  const std::size_t equals = setting.find('=');
  if (equals == std::string::npos) throw Error("--set wants NAME=VALUE, not \"" + setting + "\"");
  const std::string name = setting.substr(0, equals);
  const PropertyInfo& property = RequireProperty(name);
  WritePropertyByName(control, name, ParsePropertyValue(property, setting.substr(equals + 1)));
}

int Run(const Options& options, const std::vector<CLI::Option*>& order) {
  if (!options.output.empty()) PictureFormat(options);
  const auto twips_per_pixel = static_cast<float>(1440.0 / options.dpi);
  platform::MemoryHostOptions host_options{.twips_per_pixel_x = twips_per_pixel,
                                           .twips_per_pixel_y = twips_per_pixel};
  if (options.width) host_options.width = static_cast<float>(*options.width * twips_per_pixel);
  if (options.height) host_options.height = static_cast<float>(*options.height * twips_per_pixel);
  std::unique_ptr<platform::Clipboard> clipboard;
  if (options.copy)
    clipboard = std::make_unique<platform::DesktopClipboard>();
  else
    clipboard = std::make_unique<platform::MemoryClipboard>();
  auto host = std::make_unique<platform::MemoryHost>(
      platform::CreateControlSurface(twips_per_pixel, twips_per_pixel),
      platform::CreateMeasuringBox(twips_per_pixel, twips_per_pixel), std::move(clipboard), host_options);
  // The printer object is there for every build, so that the printed width allows for the
  // digits of the retail layout in the printer's font.
  std::shared_ptr<platform::PrinterSurface> printer;
  apps::PagePoint print_at{};
  if (!options.print.file.empty()) {
    print_at = apps::ParsePagePoint(options.print.at);
    printer = apps::CreatePrinter(options.print);
  }
  BarCode control(*host);
  host->Attach(&control);

  control.Initialize();
  if (options.load.empty()) {
    control.InitProperties();
  } else {
    auto store = platform::JsonPropertyStore::Load(options.load);
    control.ReadProperties(store);
  }
  if (printer) control.SetPrinterObj(printer);
  control.Show();

  // Settings in the order they were given; style and data together are one change.
  bool input_and_style_done = false;
  std::size_t next_setting = 0;
  for (const CLI::Option* option : order) {
    const std::string& name = option->get_name();
    if (name == "--set") {
      ApplySetting(control, options.settings.at(next_setting++));
    } else if ((name == "--style" || name == "--data") && !input_and_style_done) {
      input_and_style_done = true;
      const bool has_style = !options.style.empty();
      if (has_style && options.data) {
        control.SetInputAndStyle(platform::FromUtf8(*options.data), ParseStyle(options.style));
      } else if (has_style) {
        control.SetBarCodeStyle(ParseStyle(options.style));
      } else {
        control.SetBarCodeInput(platform::FromUtf8(*options.data));
      }
    }
  }
  if (options.demo) control.SetDemoInput();
  // The settings may have changed the auto-size; the extent asked for is then the host's resize,
  // which a control without auto-size keeps and one with auto-size sets back along the barcode.
  if (options.width || options.height) {
    const float width = options.width ? host_options.width : host->Width();
    const float height = options.height ? host_options.height : host->Height();
    if (width != host->Width() || height != host->Height()) host->ResizeControl(width, height);
  }

  // Its overrides are lasting property changes, which the store and the dump then show.
  if (printer)
    control.BarcodePrint(print_at.x, print_at.y, u"", -1, options.print.height, options.print.module,
                         options.print.ratio);

  if (!options.save.empty()) {
    platform::JsonPropertyStore store(options.save);
    control.WriteProperties(store);
    store.Save(options.save);
  }
  // The dump goes out last, so that a failed output leaves no report of a success.
  const std::string dump = options.dump ? apps::DumpJson(control) + '\n' : std::string();

  if (!control.ValidInput()) {
    std::cout << dump;
    const StyleInfo* style = FindStyle(control.BarCodeStyle());
    const std::string style_name =
        style ? std::string(style->constant_name) : std::to_string(control.BarCodeStyle());
    std::cerr << "quorvel: " << style_name << " rejects the input \""
              << platform::ToUtf8(control.BarCodeInput()) << "\"\n";
    return kRejected; // and a printer never finished writes no file
  }
  if (printer) printer->Finish();
  if (!options.output.empty()) platform::WritePng(*control.Picture(), options.output);
  if (options.copy) control.CopyToClipboard();
  std::cout << dump;
  return kAccepted;
}

} // namespace

int main(int argc, char** argv) {
  CLI::App app{"Encodes a barcode and reports what the control derived."};
  app.set_version_flag("--version", "quorvel 0.1.0");
  Options options;
  app.add_option("-s,--style", options.style, "BarCodeStyle by constant name (EAN_13, qv_ean_13) or number");
  app.add_option("-d,--data", options.data, "BarCodeInput (UTF-8)");
  app.add_option("--set", options.settings, "Write a property by name (repeatable, in order)")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);
  app.add_option("--load", options.load, "Read the properties from a saved store instead of a new instance")
      ->check(CLI::ExistingFile);
  app.add_option("--save", options.save, "Write the properties to a store after everything else");
  app.add_flag("--demo", options.demo, "Put in the sample input of the style");
  app.add_flag("--list-styles", options.list_styles, "List the 36 styles with number and name");
  app.add_flag("--dump", options.dump, "Print what the last build derived, as one JSON object");
  app.add_option("-o,--output", options.output,
                 "Write the control's picture to FILE (not for rejected input)")
      ->type_name("FILE");
  app.add_option("--format", options.format,
                 "Picture format of --output (png); else taken from its extension")
      ->check(CLI::IsMember({"png", "PNG"}));
  app.add_option("--width", options.width, "The control's width in pixels before the first build")
      ->check(CLI::Range(1, 20000));
  app.add_option("--height", options.height, "The control's height in pixels before the first build")
      ->check(CLI::Range(1, 20000));
  app.add_option("--dpi", options.dpi, "The screen's pixels per inch (twips per pixel = 1440 / N)")
      ->check(CLI::Range(1.0, 14400.0))
      ->capture_default_str();
  app.add_flag("--copy", options.copy, "Copy the picture to the desktop clipboard (needs a display)");
  CLI::Option* print = app.add_option("--print", options.print.file,
                                      "Print the barcode with BarcodePrint on a page written to FILE (.pdf, "
                                      ".svg, .ps or .png; not for rejected input)");
  print->type_name("FILE");
  app.add_option("--printer-dpi", options.print.dots_per_inch,
                 "Dots per inch of the printer: the dots of a .png page (default 300), the device pixels "
                 "of a document (default 1200)")
      ->type_name("N")
      ->check(CLI::Range(1.0, 9600.0))
      ->needs(print);
  app.add_option("--page", options.print.page, "Page size in millimetres (default 210x297, A4)")
      ->type_name("WxH")
      ->needs(print);
  app.add_option("--at", options.print.at,
                 "Top-left corner of the symbol on the page, in PrinterScaleMode units")
      ->type_name("X,Y")
      ->capture_default_str()
      ->needs(print);
  app.add_option("--print-height", options.print.height,
                 "BarcodePrint's new PrinterBarcodeHeight, in PrinterScaleMode units")
      ->type_name("LENGTH")
      ->check(CLI::PositiveNumber)
      ->needs(print);
  app.add_option("--print-module", options.print.module,
                 "BarcodePrint's new PrinterLineWidth, in PrinterScaleMode units")
      ->type_name("LENGTH")
      ->check(CLI::PositiveNumber)
      ->needs(print);
  app.add_option("--print-ratio", options.print.ratio, "BarcodePrint's new WideNarrowRatio")
      ->type_name("N")
      ->check(CLI::IsMember({2, 3}))
      ->needs(print);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? kAccepted : kFailed;
  }
  if (options.list_styles) return ListStyles();

  try {
    return Run(options, app.parse_order());
  } catch (const CLI::ValidationError& e) {
    std::cerr << "quorvel: " << e.what() << '\n';
  } catch (const Error& e) {
    std::cerr << "quorvel: " << e.what() << '\n';
  }
  return kFailed;
}
