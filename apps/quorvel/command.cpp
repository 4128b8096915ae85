/*
 * Runs one quorvel command from its arguments to an exit status. RunCommand has the arguments read
 * into a CommandLine, answers the information requests at once, then lets CheckOptions refuse bad
 * values and combinations and OrderSteps lay out the steps for the control. Both work in place on
 * the same CommandOptions, and OrderSteps relies on what CheckOptions has set there. The result
 * goes to a queue job, a sheet, a batch or RunSingle, which builds one symbol and writes its
 * outputs. Refusals travel as exceptions and become one prefixed message in RunCommand, while a
 * symbol the control rejects is reported by RunSingle with its own status.
 */
#include "apps/quorvel/command.h"

#include "apps/quorvel/batch.h"
#include "apps/quorvel/command_line.h"
#include "apps/quorvel/door.h"
#include "apps/quorvel/dots.h"
#include "apps/quorvel/dump.h"
#include "apps/quorvel/help.h"
#include "apps/quorvel/number.h"
#include "apps/quorvel/options.h"
#include "apps/quorvel/outputs.h"
#include "apps/quorvel/print_options.h"
#include "apps/quorvel/queue_job.h"
#include "apps/quorvel/session.h"
#include "apps/quorvel/sheet.h"
#include "control/properties.h"
#include "core/closest.h"
#include "headless/json_store.h"
#include "headless/whole_file.h"
#include "platform/error.h"
#include "symbologies/styles.h"

#include <CLI/Error.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <quorvel/version.h>
#include <string_view>
#include <tuple>
#include <unistd.h>

namespace quorvel::apps {

namespace {

constexpr char kPrefix[] = "quorvel: ";
// Widths and heights are held to whole pixels below; any finite length may ask.
constexpr double kAnyLength = std::numeric_limits<double>::max();
constexpr int kLargestPictureSide = 20000; // pixels

// One "quorvel: " however the message came.
std::string Message(std::string text) {
  // rfind with position 0 can match only at the start, so this is a plain prefix test. The array's
  // size counts its final NUL, hence the minus one: 9 characters go each time. "quorvel: quorvel:
  // x" is cut down to "x" and leaves as "quorvel: x".
  while (text.rfind(kPrefix, 0) == 0)
    text.erase(0, sizeof kPrefix - 1);
  return kPrefix + text;
}

int ListStyles(std::ostream& out) {
  for (const StyleInfo& style : Styles()) {
    char line[128];
    // The std::string copies give %s terminated text and live until the call is done. snprintf
    // cuts a long row at the buffer's size instead of writing past it.
    std::snprintf(line, sizeof line, "%2d  %-24s %s\n", style.number,
                  std::string(style.constant_name).c_str(), std::string(style.display_name).c_str());
    out << line;
  }
  return kAccepted;
}

// The picture's resolution and extent.
void CheckPictureOptions(CommandOptions& options, const RawOptions& raw) {
  // The resolution must be settled before the two lengths, since mm_per_pixel is worked out from
  // it. Without --dpi the value already in options stands.
  if (!raw.dpi.empty()) options.dpi = ParseBoundedNumber("--dpi", raw.dpi, 1, 14400);
  // An inch is 25.4 mm, so 300 dpi gives about 0.0847 mm for each pixel.
  const double mm_per_pixel = 25.4 / options.dpi;
  if (!raw.width.empty()) options.width = ParseLength("--width", raw.width, mm_per_pixel, kAnyLength);
  if (!raw.height.empty()) options.height = ParseLength("--height", raw.height, mm_per_pixel, kAnyLength);
  for (const auto& [length, name] : {std::pair{&options.width, "--width"}, {&options.height, "--height"}}) {
    // A side that was not given stays unset and has nothing to check.
    if (!*length) continue;
    // A bare number is pixels as given: through millimetres and back it may not stay whole.
    const double pixels = (*length)->HasUnit() ? (*length)->Millimetres() / mm_per_pixel : (*length)->value;
    // A length with a unit need only round to an allowed count, while a bare number must be whole
    // already. At 300 dpi, 50 mm comes to 590.55 pixels and passes as 591, but a bare 590.5 is
    // refused.
    if ((*length)->HasUnit() ? std::round(pixels) < 1 || std::round(pixels) > kLargestPictureSide
                             : pixels > kLargestPictureSide || pixels != std::floor(pixels))
      throw CLI::ValidationError(name, "wants whole pixels from 1 to " + std::to_string(kLargestPictureSide) +
                                           " (or a length that makes them), not \"" +
                                           Shortened((*length)->text) + "\"");
  }
}

// What printing asks for, and what only printing takes.
void CheckPrintOptions(CommandOptions& options, const RawOptions& raw, const CommandLine& line) {
  if (options.print.queue) CheckQueueOptions(options);
  // A file and a queue count alike as printing; the checks below that need either one use this.
  const bool printing = !options.print.file.empty() || options.print.queue;
  // These three describe the labels of a sheet, so they are refused even when printing if no sheet
  // is named.
  for (const char* name : {"--label", "--margins", "--gap"})
    if (Given(line, name) && options.print.sheet.empty()) throw CLI::ValidationError(name, "needs --sheet");
  if (!options.print.sheet.empty()) {
    if (!printing) throw CLI::ValidationError("--sheet", "needs --print FILE or --printer");
    if (Given(line, "--at"))
      throw CLI::ValidationError("--at", "is for one symbol; a sheet centres each in its label");
    ParseSheet(options.print);
  }
  // Given looks at what was typed, not at the stored values, so an option is refused without
  // printing even if its value equals the default.
  for (const char* name : {"--printer-dpi", "--page", "--at", "--print-height", "--print-module",
                           "--print-ratio", "--dots", "--bar-reduction", "--fit"})
    if (Given(line, name) && !printing) throw CLI::ValidationError(name, "needs --print FILE or --printer");
  if (options.print.raw && !options.print.queue) throw CLI::ValidationError("--raw", "needs --printer");
  if (!raw.dots.empty()) {
    // The raw texts are compared here because both options set the module, and neither has been
    // parsed yet at this point.
    if (!raw.print_module.empty())
      throw CLI::ValidationError("--dots", "and --print-module both give the module");
    options.print.dots = ParseDots("--dots", raw.dots, 1);
  }
  if (!raw.bar_reduction.empty())
    options.print.bar_reduction = ParseDots("--bar-reduction", raw.bar_reduction, 0);
  // --fit works out the module and the position itself, so any option that fixes one of them
  // contradicts it. The message names the first such option found.
  if (options.print.fit)
    for (const char* name : {"--dots", "--print-module", "--at"})
      if (Given(line, name))
        throw CLI::ValidationError(
            "--fit", std::string("chooses the module and centres the symbol; leave out ") + name);
  if (!raw.printer_dpi.empty())
    options.print.dots_per_inch = ParseBoundedNumber("--printer-dpi", raw.printer_dpi, 1, 9600);
  if (!raw.print_height.empty())
    options.print.height = ParseLength("--print-height", raw.print_height, 1, kLargestBarHeightMm);
  if (!raw.print_module.empty())
    options.print.module = ParseLength("--print-module", raw.print_module, 1, kLargestModuleMm);
  // The page is parsed here so that a bad one is refused before any work starts; RunSingle parses
  // it again for the setup it prints with.
  if (printing) ParsePageSize(options.print);
}

// The ways of giving the input, one at a time, and where the picture goes.
void CheckInputOptions(CommandOptions& options, const CommandLine& line) {
  // The format returned is dropped, and RunSingle asks for it again when it writes. In a batch the
  // output is not judged here.
  if (!options.output.empty() && options.batch.empty()) PictureFormatFor(options, options.output);
  if (!options.style.empty()) ParseStyle(options.style);
  if (options.number && options.data)
    throw CLI::ValidationError("--number", "and -d both give the input; give one");
  // Only for a single symbol. In a batch, -d is refused further down, and --number with --gs1 is
  // caught once both are known to describe the lines.
  if (options.gs1 && (options.data || options.number) && options.batch.empty())
    throw CLI::ValidationError("--gs1", "and " + std::string(options.data ? "-d" : "--number") +
                                            " both give the input; give one");
  // The parsed style is compared, not its text, so every spelling ParseStyle takes for GS1-128 is
  // accepted.
  if (options.gs1 && !options.style.empty() && ParseStyle(options.style) != qv_UCC_EAN128)
    throw CLI::ValidationError("--gs1", "is for GS1-128 (UCC/EAN-128), not " +
                                            StyleDisplayName(ParseStyle(options.style)));
  // An optional that is set but empty means the option came without a value. That is wrong for a
  // single symbol and is the only form allowed with --batch.
  if (options.batch.empty()) {
    for (const char* name : {"--jobs", "--stop-on-error"})
      if (Given(line, name)) throw CLI::ValidationError(name, "is for --batch");
    if (options.number && options.number->empty())
      throw CLI::ValidationError("--number",
                                 "wants the number as printed (without a value it is for --batch)");
    if (options.gs1 && options.gs1->empty())
      throw CLI::ValidationError("--gs1", "wants the element strings (without a value it is for --batch)");
  } else if (options.data || options.demo || options.copy) {
    throw CLI::ValidationError("--batch", "takes its inputs from the lines; leave out -d, --demo and --copy");
  } else {
    // Turns a bare --number or --gs1 into a statement about the batch's lines: the flag is set and
    // the optional cleared. From here on a set options.number or options.gs1 means one actual
    // input, which the checks below and OrderSteps rely on.
    for (auto [given, lines, name] : {std::tuple{&options.number, &options.number_lines, "--number"},
                                      std::tuple{&options.gs1, &options.gs1_lines, "--gs1"}}) {
      if (!*given) continue;
      if (!(*given)->empty())
        throw CLI::ValidationError(name, "takes no value with --batch: each line is one");
      *lines = true;
      given->reset();
    }
    if (options.number_lines && options.gs1_lines)
      throw CLI::ValidationError("--number", "and --gs1 both say what the lines are; give one");
  }
  if (options.as_control_input &&
      (options.number || options.gs1 || options.number_lines || options.gs1_lines))
    throw CLI::ValidationError("--as-control-input",
                               "is for -d and the lines of a batch, not --number or --gs1");
  // Standard output can carry only one thing, so neither several pictures nor a dump may share it.
  if (IsStandardOutput(options.output)) {
    if (!options.batch.empty())
      throw CLI::ValidationError("--output", "- (standard output) takes one picture, not a batch's");
    if (options.dump)
      throw CLI::ValidationError("--output", "- (standard output) and --dump would mix; give one");
  }
}

// The checks that need no control: lengths, resolutions, names, combinations.
void CheckOptions(CommandOptions& options, const RawOptions& raw, const CommandLine& line) {
  // Each check throws at its first refusal, so this order decides which complaint is seen when
  // several apply.
  CheckPictureOptions(options, raw);
  CheckPrintOptions(options, raw, line);
  CheckInputOptions(options, line);
}

// Settings and style/input in the order given; --number without a style picks one by its length.
void OrderSteps(CommandOptions& options, const CommandLine& line) {
  // line.order holds one "set" for each --set value, so this index walks settings_given in step
  // with it.
  std::size_t next_setting = 0;
  bool style_and_input = false;
  for (const std::string_view name : line.order) {
    if (name == "set") {
      options.steps.push_back({Step::kSetting, options.settings_given.at(next_setting++)});
    } else if ((name == "style" || name == "data" || name == "number" || name == "gs1") && !style_and_input) {
      // The first of these options fixes the place of the whole step, and later ones add none.
      // With --set A=1 -s 7 --set B=2 -d X the steps are A=1, then style and input together, then
      // B=2.
      style_and_input = true;
      options.steps.push_back({Step::kStyleAndInput, {}});
    }
  }
  // A batch's input comes from its lines, so the step is needed even when no option named a style
  // or an input. It then comes after all settings.
  if (!style_and_input && !options.batch.empty()) options.steps.push_back({Step::kStyleAndInput, {}});
  // Runs after CheckInputOptions, which sets gs1_lines and compares --gs1 only with a style the
  // user gave.
  if ((options.gs1 || options.gs1_lines) && options.style.empty())
    options.style = std::to_string(qv_UCC_EAN128);
}

// -d without -s or a style from the settings or a store makes the control's default style.
bool StyleUnsaid(const CommandOptions& options) {
  // Without -d there is nothing to note, and a loaded store may hold a style of its own, so both
  // count as said.
  if (!options.data || !options.style.empty() || !options.load.empty()) return false;
  for (const std::string& setting : options.settings_given)
    if (const PropertyInfo* property = FindProperty(setting.substr(0, setting.find('=')));
        property && property->name == "BarCodeStyle")
      return false;
  return true;
}

// Makes one symbol: checks the paths, builds the control, prints, saves the store, then writes the
// picture. Printing comes before saving because it changes properties the store must show. Returns
// kRejected when the control or DoorRefusal turns the input down, and throws for other failures.
int RunSingle(const CommandOptions& options, std::ostream& out, std::ostream& err) {
  // Every output checked first, so that a failing run writes none of them.
  if (!options.save.empty()) CheckOutputPath("--save", options.save);
  if (!options.print.file.empty()) CheckOutputPath("--print", options.print.file);
  if (!options.output.empty() && !IsStandardOutput(options.output))
    CheckOutputPath("--output", options.output);
  // Two options naming the same file would overwrite each other, so the paths are compared before
  // anything is opened.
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
  platform::WholeFileBatch files(platform::Links::kFollowOwn, platform::Temporaries::kUnnamed);
  // Without --print, bounds is null here. With it, the session and this function share one
  // surface, so what BarcodePrint draws can be measured below.
  Session session(options, bounds);
  if (!options.quiet)
    for (const std::string& warning : session.LoadWarnings())
      err << Message("warning: " + options.load + ": " + warning) << '\n';
  const GivenInput given = SingleInput(options);
  session.Build(given.input, given.style);
  BarCode& control = session.Control();

  const std::string refusal = DoorRefusal(options, control, given, false);
  PagePoint at{};
  std::string module_note;
  // A refused input is not printed, but the run goes on so that the store and the dump still come
  // out.
  if (printer && control.ValidInput() && refusal.empty()) {
    const std::int32_t mode = control.PrinterScaleMode();
    const float height = ResolveLength(options.print.height, *printer, mode);
    PrintModule module;
    if (options.print.fit) {
      module = FitModule(options.print, control, *bounds, *printer, page.width_mm, page.height_mm);
      // Centred as measured at the page's corner.
      bounds->Begin(false);
      control.BarcodePrint(0, 0, u"", -1, height, module.module, options.print.ratio);
      const Extent symbol = bounds->Drawn();
      bounds->Begin(true);
      // Half the spare width, less the offset the symbol had when printed at 0. On a page 100 mm
      // wide, a symbol 40 mm wide whose left edge fell at 2 goes to 30 - 2 = 28, so it covers 30
      // to 70. ScaleX and ScaleY turn the millimetres into the control's scale mode.
      at = {static_cast<float>(printer->ScaleX((page.width_mm - symbol.Width()) / 2 - symbol.left,
                                               platform::kUnitMillimeters, mode)),
            static_cast<float>(printer->ScaleY((page.height_mm - symbol.Height()) / 2 - symbol.top,
                                               platform::kUnitMillimeters, mode))};
    } else {
      module = ChooseModule(options.print, control, *printer);
      at = ResolveAt(options.print, *printer, mode);
    }
    // Needs the module chosen just above, and must pass before the reduction is set and the symbol
    // printed.
    CheckBarReduction(options.print, control, *printer, module.module);
    module_note = module.note;
    bounds->SetBarReduction(options.print.bar_reduction);
    // Its overrides are lasting property changes, which the store and the dump then show.
    control.BarcodePrint(at.x, at.y, u"", -1, height, module.module, options.print.ratio);
    bounds->Flush();
    // Asked again because the overrides just applied can make an accepted input invalid; then
    // there is no symbol to place on the page.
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
    // The saved store is kept for a rejected input too. No picture has been written by now, and
    // the printer is left unfinished.
    files.Commit();
    out << dump;
    err << Message(refusal.empty() ? RejectionMessage(control) + NumberHint(options, given, control, false)
                                   : refusal)
        << '\n';
    return kRejected; // and a printer never finished writes no file
  }
  if (!options.quiet) {
    if (StyleUnsaid(options))
      err << Message("note: no -s given: made " + StyleDisplayName(control.BarCodeStyle()) +
                     ", the control's default style")
          << '\n';
    for (const std::string& note : ReadingNotes(control))
      err << Message("note: " + note) << '\n';
    if (!module_note.empty()) err << Message("note: " + module_note) << '\n';
  }
  // Finished only once the input is accepted, and before Commit, so that a picture failing
  // afterwards takes the print file back as well.
  if (printer) FinishPrint(*printer, options.print);
  // A picture sent to standard output goes straight to the stream and is not among the files
  // Commit puts in place.
  if (IsStandardOutput(options.output))
    WritePicture(session, PictureFormatFor(options, options.output), out, options.dpi);
  else if (!options.output.empty())
    WritePicture(session, PictureFormatFor(options, options.output), options.output, options.dpi);
  files.Commit();
  if (options.copy) control.CopyToClipboard();
  out << dump;
  return kAccepted;
}

// Why the parser found arguments it did not expect: the first unknown option with the closest known
// ones, or the first value without an option. CLI11 would list them in the parser's reversed order.
std::string UnexpectedArguments(const CommandLine& line, const std::vector<std::string>& args) {
  const std::vector<std::string> known = OptionNames();
  for (const std::string& arg : args) {
    // A lone "-", and arguments such as -5 or -.5, are passed over here as values.
    if (arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.') continue;
    // Only the part before = is compared, so --widht=30 is looked up and reported as --widht.
    const std::string name = arg.substr(0, arg.find('='));
    if (std::find(known.begin(), known.end(), name) != known.end()) continue;
    std::string message = "unknown option " + Shortened(name);
    const std::vector<std::string> closest = ClosestNames(name, known);
    for (std::size_t i = 0; i < closest.size(); ++i)
      message += (i == 0 ? "; did you mean " : ", ") + closest[i];
    return message + (closest.empty() ? "" : "?");
  }
  // Returns on its first pass: only the first leftover is named. The general text below serves an
  // empty list.
  for (const std::string& arg : line.unexpected)
    return "unexpected argument \"" + Shortened(arg) + "\": each value follows its option";
  return "unexpected arguments";
}

} // namespace

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage << "Try quorvel --help for more.\n";
    return kFailed;
  }
  // Declared outside the try because the handler for leftover arguments reads line.unexpected.
  CommandLine line;
  CommandOptions& options = line.options;
  const RawOptions& raw = line.raw;
  try {
    ReadCommandLine(args, line);
    // These requests are answered before CheckOptions, so they work beside options that would be
    // refused together. The line must still have parsed.
    if (raw.help) {
      out << kHelp;
      return kAccepted;
    }
    if (raw.version) {
      out << "quorvel " QUORVEL_VERSION "\n";
      return kAccepted;
    }
    if (raw.list_styles) return ListStyles(out);
    if (raw.list_printers) return ListPrinters(out);
    if (!raw.clean.empty()) {
      const std::size_t removed = platform::RemoveAbandonedTemporaries(raw.clean);
      out << "removed " << removed << " temporar" << (removed == 1 ? "y" : "ies")
          << " of runs that ended before "
          << "their files were in place from \"" << Shortened(raw.clean) << "\"\n";
      return kAccepted;
    }
    CheckOptions(options, raw, line);
    OrderSteps(options, line);
    // The queue is tested first because it wraps the other work: RunQueueJob calls back with the
    // options of a job, which are then run as a sheet or a single symbol.
    if (options.print.queue)
      return RunQueueJob(options, err, [&](const CommandOptions& job) {
        return job.print.sheet.empty() ? RunSingle(job, out, err) : RunSheet(job, out, err);
      });
    if (!options.print.sheet.empty()) return RunSheet(options, out, err);
    // A sheet has been handled above, so a batch arriving here has none. The last argument is true
    // only if messages go to the process's own error stream and that is a terminal; a caller's
    // other stream gives false.
    if (!options.batch.empty()) return RunBatch(options, out, err, &err == &std::cerr && ::isatty(2));
    return RunSingle(options, out, err);
  } catch (const CLI::ValidationError& e) {
    // ValidationError and ExtrasError both derive from ParseError, so their handlers must stand
    // before its handler. A refused value gets its message alone, without the usage text.
    err << Message(e.what()) << '\n';
  } catch (const CLI::ExtrasError&) {
    err << Message(UnexpectedArguments(line, args)) << '\n' << kUsage;
  } catch (const CLI::ParseError& e) {
    err << Message(e.what()) << '\n' << kUsage;
  } catch (const Error& e) {
    err << Message(e.what()) << '\n';
  } catch (const std::exception& e) {
    err << Message(e.what()) << '\n';
  }
  // Every handler ends here. An input the control turns down does not: it returns kRejected from
  // the run itself.
  return kFailed;
}

} // namespace quorvel::apps
