#include "apps/quorvel/command.h"

#include "apps/quorvel/batch.h"
#include "apps/quorvel/dump.h"
#include "apps/quorvel/help.h"
#include "apps/quorvel/number.h"
#include "apps/quorvel/options.h"
#include "apps/quorvel/outputs.h"
#include "apps/quorvel/print_options.h"
#include "apps/quorvel/session.h"
#include "apps/quorvel/sheet.h"
#include "platform/error.h"
#include "platform/json_store.h"
#include "platform/whole_file.h"
#include "symbologies/styles.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <quorvel/version.h>
#include <unistd.h>

namespace quorvel::apps {

namespace {

constexpr char kPrefix[] = "quorvel: ";
// Widths and heights are held to whole pixels below; any finite length may ask.
constexpr double kAnyLength = std::numeric_limits<double>::max();
constexpr int kLargestPictureSide = 20000; // pixels

// One "quorvel: " however the message came.
std::string Message(std::string text) {
  while (text.rfind(kPrefix, 0) == 0)
    text.erase(0, sizeof kPrefix - 1);
  return kPrefix + text;
}

int ListStyles(std::ostream& out) {
  for (const StyleInfo& style : Styles()) {
    char line[128];
    std::snprintf(line, sizeof line, "%2d  %-24s %s\n", style.number,
                  std::string(style.constant_name).c_str(), std::string(style.display_name).c_str());
    out << line;
  }
  return kAccepted;
}

struct RawOptions {
  std::string width, height, dpi, printer_dpi, print_height, print_module;
  bool help = false, version = false, list_styles = false;
};

void AddOptions(CLI::App& app, CommandOptions& options, RawOptions& raw) {
  app.set_help_flag();
  app.add_flag("-h,--help", raw.help);
  app.add_flag("--version", raw.version);
  app.add_option("-s,--style", options.style);
  app.add_option("-d,--data", options.data);
  app.add_option("--number", options.number);
  app.add_option("--set", options.settings_given)->allow_extra_args(false);
  app.add_option("--load", options.load);
  app.add_option("--save", options.save);
  app.add_flag("--demo", options.demo);
  app.add_flag("--list-styles", raw.list_styles);
  app.add_flag("--dump", options.dump);
  app.add_flag("-q,--quiet", options.quiet);
  app.add_option("-o,--output", options.output);
  app.add_option("--format", options.format);
  app.add_option("--width", raw.width);
  app.add_option("--height", raw.height);
  app.add_option("--dpi", raw.dpi);
  app.add_flag("--copy", options.copy);
  app.add_option("--print", options.print.file);
  app.add_option("--printer-dpi", raw.printer_dpi);
  app.add_option("--page", options.print.page);
  app.add_option("--at", options.print.at);
  app.add_option("--print-height", raw.print_height);
  app.add_option("--print-module", raw.print_module);
  app.add_option("--print-ratio", options.print.ratio)->check(CLI::IsMember({2, 3}));
  app.add_option("--batch", options.batch);
  app.add_option("--sheet", options.print.sheet);
  app.add_option("--label", options.print.label);
  app.add_option("--margins", options.print.margins);
  app.add_option("--gap", options.print.gap);
  app.add_option("--jobs", options.jobs)->check(CLI::Range(1u, 1024u));
  app.add_flag("--stop-on-error", options.stop_on_error);
}

// The checks that need no control: lengths, resolutions, names, combinations.
void CheckOptions(CommandOptions& options, const RawOptions& raw, const CLI::App& app) {
  if (!raw.dpi.empty()) options.dpi = ParseBoundedNumber("--dpi", raw.dpi, 1, 14400);
  const double mm_per_pixel = 25.4 / options.dpi;
  if (!raw.width.empty()) options.width = ParseLength("--width", raw.width, mm_per_pixel, kAnyLength);
  if (!raw.height.empty()) options.height = ParseLength("--height", raw.height, mm_per_pixel, kAnyLength);
  for (const auto& [length, name] : {std::pair{&options.width, "--width"}, {&options.height, "--height"}}) {
    if (!*length) continue;
    // A bare number is pixels as given: through millimetres and back it may not stay whole.
    const double pixels = (*length)->HasUnit() ? (*length)->Millimetres() / mm_per_pixel : (*length)->value;
    if ((*length)->HasUnit() ? std::round(pixels) < 1 || std::round(pixels) > kLargestPictureSide
                             : pixels > kLargestPictureSide || pixels != std::floor(pixels))
      throw CLI::ValidationError(name, "wants whole pixels from 1 to " + std::to_string(kLargestPictureSide) +
                                           " (or a length that makes them), not \"" +
                                           Shortened((*length)->text) + "\"");
  }
  const bool printing = !options.print.file.empty();
  for (const char* name : {"--label", "--margins", "--gap"})
    if (app.count(name) && options.print.sheet.empty()) throw CLI::ValidationError(name, "needs --sheet");
  if (!options.print.sheet.empty()) {
    if (!printing) throw CLI::ValidationError("--sheet", "needs --print FILE");
    if (app.count("--at"))
      throw CLI::ValidationError("--at", "is for one symbol; a sheet centres each in its label");
    ParseSheet(options.print);
  }
  for (const char* name :
       {"--printer-dpi", "--page", "--at", "--print-height", "--print-module", "--print-ratio"})
    if (app.count(name) && !printing) throw CLI::ValidationError(name, "needs --print FILE");
  if (!raw.printer_dpi.empty())
    options.print.dots_per_inch = ParseBoundedNumber("--printer-dpi", raw.printer_dpi, 1, 9600);
  if (!raw.print_height.empty())
    options.print.height = ParseLength("--print-height", raw.print_height, 1, 2000);
  if (!raw.print_module.empty())
    options.print.module = ParseLength("--print-module", raw.print_module, 1, 100);
  if (printing) ParsePageSize(options.print);
  if (!options.output.empty() && options.batch.empty()) PictureFormatFor(options, options.output);
  if (!options.style.empty()) ParseStyle(options.style);
  if (options.number && options.data)
    throw CLI::ValidationError("--number", "and -d both give the input; give one");
  if (options.batch.empty()) {
    for (const char* name : {"--jobs", "--stop-on-error"})
      if (app.count(name)) throw CLI::ValidationError(name, "is for --batch");
  } else if (options.data || options.number || options.demo || options.copy) {
    throw CLI::ValidationError("--batch",
                               "takes its inputs from the lines; leave out -d, --number, --demo and --copy");
  }
}

// Settings and style/input in the order given; --number without a style picks one by its length.
void OrderSteps(CommandOptions& options, const CLI::App& app) {
  std::size_t next_setting = 0;
  bool style_and_input = false;
  for (const CLI::Option* option : app.parse_order()) {
    const std::string& name = option->get_name();
    if (name == "--set") {
      options.steps.push_back({Step::kSetting, options.settings_given.at(next_setting++)});
    } else if ((name == "--style" || name == "--data" || name == "--number") && !style_and_input) {
      style_and_input = true;
      options.steps.push_back({Step::kStyleAndInput, {}});
    }
  }
  if (!style_and_input && !options.batch.empty()) options.steps.push_back({Step::kStyleAndInput, {}});
  if (options.number && options.style.empty()) {
    const auto style = StyleForNumber(*options.number);
    if (!style)
      throw CLI::ValidationError("--number", "cannot tell the style of \"" + Shortened(*options.number) +
                                                 "\" by its length; give --style");
    options.style = std::to_string(*style);
  }
}

// A rejected input that reads as a printed number with its check digit: the hint to --number.
std::string NumberHint(const CommandOptions& options, const BarCode& rejected) {
  if (!options.data || !HasCheckDigit(rejected.BarCodeStyle())) return {};
  try {
    const NumberInput number = ParseNumber(*options.data, rejected.BarCodeStyle());
    CommandOptions trial = options;
    trial.copy = false;
    Session session(trial);
    session.Build(number.input);
    if (session.Control().ValidInput() && CheckNumber(session.Control(), number).empty())
      return " - is the last digit its check digit? use --number " + Shortened(*options.data);
  } catch (const std::exception&) {
    // No hint then.
  }
  return {};
}

int RunSingle(const CommandOptions& options, std::ostream& out, std::ostream& err) {
  // Every output checked first, so that a failing run writes none of them.
  if (!options.save.empty()) CheckOutputPath("--save", options.save);
  if (!options.print.file.empty()) CheckOutputPath("--print", options.print.file);
  if (!options.output.empty()) CheckOutputPath("--output", options.output);
  CheckDistinct({{"--save", options.save}, {"--print", options.print.file}, {"--output", options.output}});
  std::shared_ptr<platform::PrinterSurface> printer;
  std::shared_ptr<BoundsSurface> bounds;
  platform::PageSetup page;
  if (!options.print.file.empty()) {
    page = ParsePageSize(options.print);
    printer = CreatePrinter(options.print);
    bounds = std::make_shared<BoundsSurface>(printer);
  }
  // Its files appear together or not at all: a failing later one takes the earlier ones back.
  platform::WholeFileBatch files;
  Session session(options, bounds);
  std::optional<NumberInput> number;
  if (options.number) number = ParseNumber(*options.number, ParseStyle(options.style));
  session.Build(number ? std::optional(number->input) : std::nullopt);
  BarCode& control = session.Control();

  std::string refusal;
  if (number) refusal = CheckNumber(control, *number);
  PagePoint at{};
  if (printer && control.ValidInput() && refusal.empty()) {
    const std::int32_t mode = control.PrinterScaleMode();
    at = ResolveAt(options.print, *printer, mode);
    // Its overrides are lasting property changes, which the store and the dump then show.
    control.BarcodePrint(at.x, at.y, u"", -1, ResolveLength(options.print.height, *printer, mode),
                         ResolveLength(options.print.module, *printer, mode), options.print.ratio);
    if (control.ValidInput()) CheckOnPage(bounds->Drawn(), page);
  }
  if (!options.save.empty()) {
    platform::JsonPropertyStore store(options.save);
    control.WriteProperties(store);
    store.Save(options.save);
  }
  // The dump goes out last, so that a failed output leaves no report of a success.
  const std::string dump = options.dump ? DumpJson(control) + '\n' : std::string();
  if (!control.ValidInput() || !refusal.empty()) {
    files.Commit();
    out << dump;
    err << Message(refusal.empty() ? RejectionMessage(control) + NumberHint(options, control)
                                   : StyleDisplayName(control.BarCodeStyle()) + " refuses --number " +
                                         Shortened(*options.number) + ": " + refusal) +
               '\n';
    return kRejected; // and a printer never finished writes no file
  }
  if (!options.quiet)
    for (const std::string& note : ReadingNotes(control))
      err << Message("note: " + note) << '\n';
  if (printer) printer->Finish();
  if (!options.output.empty())
    WritePicture(session, PictureFormatFor(options, options.output), options.output, options.dpi);
  files.Commit();
  if (options.copy) control.CopyToClipboard();
  out << dump;
  return kAccepted;
}

} // namespace

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage << "Try quorvel --help for more.\n";
    return kFailed;
  }
  CLI::App app;
  CommandOptions options;
  RawOptions raw;
  AddOptions(app, options, raw);
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
    if (raw.help) {
      out << kHelp;
      return kAccepted;
    }
    if (raw.version) {
      out << "quorvel " QUORVEL_VERSION "\n";
      return kAccepted;
    }
    if (raw.list_styles) return ListStyles(out);
    CheckOptions(options, raw, app);
    OrderSteps(options, app);
    if (!options.print.sheet.empty()) return RunSheet(options, out, err);
    if (!options.batch.empty()) return RunBatch(options, out, err, &err == &std::cerr && ::isatty(2));
    return RunSingle(options, out, err);
  } catch (const CLI::ValidationError& e) {
    err << Message(e.what()) << '\n';
  } catch (const CLI::ParseError& e) {
    err << Message(e.what()) << '\n' << kUsage;
  } catch (const Error& e) {
    err << Message(e.what()) << '\n';
  } catch (const std::exception& e) {
    err << Message(e.what()) << '\n';
  }
  return kFailed;
}

} // namespace quorvel::apps
