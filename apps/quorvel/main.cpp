// quorvel: encode a barcode with the control on a headless host, and report what it derived.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/quorvel/dump.h"
#include "control/barcode.h"
#include "control/properties.h"
#include "platform/cairo_surface.h"
#include "platform/error.h"
#include "platform/json_store.h"
#include "platform/memory_clipboard.h"
#include "platform/memory_host.h"
#include "platform/text.h"
#include "symbologies/styles.h"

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
};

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
  const float twips_per_pixel = 15;
  auto host = std::make_unique<platform::MemoryHost>(
      platform::CreateControlSurface(twips_per_pixel, twips_per_pixel),
      platform::CreateMeasuringBox(twips_per_pixel, twips_per_pixel), std::make_unique<platform::MemoryClipboard>(),
      platform::MemoryHostOptions{.twips_per_pixel_x = twips_per_pixel, .twips_per_pixel_y = twips_per_pixel});
  BarCode control(*host);
  host->Attach(&control);

  control.Initialize();
  if (options.load.empty()) {
    control.InitProperties();
  } else {
    auto store = platform::JsonPropertyStore::Load(options.load);
    control.ReadProperties(store);
  }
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
        control.SetInputAndStyle(FromUtf8(*options.data), ParseStyle(options.style));
      } else if (has_style) {
        control.SetBarCodeStyle(ParseStyle(options.style));
      } else {
        control.SetBarCodeInput(FromUtf8(*options.data));
      }
    }
  }
  if (options.demo) control.SetDemoInput();

  if (!options.save.empty()) {
    platform::JsonPropertyStore store(options.save);
    control.WriteProperties(store);
    store.Save(options.save);
  }
  if (options.dump) std::cout << apps::DumpJson(control) << '\n';

  if (!control.ValidInput()) {
    const StyleInfo* style = FindStyle(control.BarCodeStyle());
    const std::string style_name = style ? std::string(style->constant_name) : std::to_string(control.BarCodeStyle());
    std::cerr << "quorvel: " << style_name << " rejects the input \"" << ToUtf8(control.BarCodeInput()) << "\"\n";
    return kRejected;
  }
  return kAccepted;
}

}  // namespace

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
