/*
 * Prints a batch, or a single symbol, as labels in the columns and rows of a sheet. ParseSheet
 * settles the geometry in millimetres before RunSheet creates the printer. One session then takes
 * the lines in turn: an accepted symbol is measured at the page's corner, checked against the
 * label size and given the next free place. The control draws into a BoundsSurface wrapped around
 * the printer, which supplies the measured extent. The store and the print file are finished only
 * after the loop, so an error on a late line comes before either is written.
 */
#include "apps/quorvel/sheet.h"

#include "apps/quorvel/batch.h"
#include "apps/quorvel/door.h"
#include "apps/quorvel/dots.h"
#include "apps/quorvel/dump.h"
#include "apps/quorvel/outputs.h"
#include "apps/quorvel/print_options.h"
#include "apps/quorvel/session.h"
#include "apps/quorvel/zpl.h"
#include "headless/bounds_surface.h"
#include "headless/json_store.h"
#include "headless/whole_file.h"
#include "platform/error.h"

#include <CLI/Error.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace quorvel::apps {

namespace {

constexpr double kA4Width = 210, kA4Height = 297, kLetterWidth = 215.9, kLetterHeight = 279.4;
// Millimetres allowed for rounding when sums are compared with a limit. Eleven columns across 210
// mm are 19.0909... mm each, and adding them up again may come out a hair above 210.
constexpr double kSlack = 1e-6;

struct Stock {
  const char* name;
  double page_width, page_height;
  int columns, rows;
  double label_width, label_height, top, left, across, down;
};

// Common label stocks, by the layout printed on their boxes.
constexpr Stock kStocks[] = {
    {"A4-3x8", kA4Width, kA4Height, 3, 8, 70, 37, 0.5, 0, 0, 0},
    {"A4-3x7", kA4Width, kA4Height, 3, 7, 63.5, 38.1, 15.15, 7.25, 2.5, 0},
    {"A4-2x7", kA4Width, kA4Height, 2, 7, 99.1, 38.1, 15.15, 4.65, 2.5, 0},
    {"A4-4x10", kA4Width, kA4Height, 4, 10, 48.5, 25.4, 21.5, 8, 0, 0},
    {"Letter-3x10", kLetterWidth, kLetterHeight, 3, 10, 66.675, 25.4, 12.7, 4.7625, 3.175, 0},
    {"Letter-2x10", kLetterWidth, kLetterHeight, 2, 10, 101.6, 25.4, 12.7, 4.7625, 3.175, 0},
};

bool SameName(const std::string& a, const char* b) {
  std::size_t i = 0;
  // Compares without regard to case. The cast matters because tolower is undefined for negative
  // char values.
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  // Both must end together, so "A4-3x" is no match for "A4-3x8".
  return i == a.size() && !b[i];
}

std::string Mm(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// "A,B" or one length for both, millimetres unless a unit is given.
void ParseTwo(const std::string& option, const std::string& text, double& first, double& second) {
  // Without a text both values stay as they were, which is how a stock's margins and gaps survive
  // when the option is left out.
  if (text.empty()) return;
  Length a, b;
  if (text.find(',') == std::string::npos) {
    a = b = ParseLength(option, text, 1, 2000, true);
  } else {
    ParseLengthPair(option, text, ",", 1, 2000, a, b, true);
  }
  first = a.MillimetresOr(1);
  second = b.MillimetresOr(1);
}

} // namespace

std::vector<std::string> StockSheetNames() {
  std::vector<std::string> names;
  for (const Stock& stock : kStocks)
    names.emplace_back(stock.name);
  return names;
}

// Later sources override earlier ones: the stock or COLSxROWS first, then --margins and --gap,
// then --label. The fit is checked last, on the final numbers, so a stock whose margins were
// changed can be refused too.
SheetLayout ParseSheet(const PrintRequest& request) {
  SheetLayout layout;
  layout.page = ParsePageSize(request);
  const Stock* stock = nullptr;
  for (const Stock& candidate : kStocks)
    if (SameName(request.sheet, candidate.name)) stock = &candidate;
  if (stock) {
    // A page given by the user wins over the stock's own, and the labels must then fit that page.
    if (request.page.empty())
      layout.page.width_mm = stock->page_width, layout.page.height_mm = stock->page_height;
    layout.columns = stock->columns, layout.rows = stock->rows;
    layout.label_width = stock->label_width, layout.label_height = stock->label_height;
    layout.top = stock->top, layout.left = stock->left, layout.across = stock->across,
    layout.down = stock->down;
  } else {
    int columns = 0, rows = 0;
    char x = 0, rest = 0;
    // The fourth conversion is there to catch trailing text: "3x8" fills three fields, "3x8a"
    // fills four and is refused.
    if (std::sscanf(request.sheet.c_str(), "%d%c%d%c", &columns, &x, &rows, &rest) != 3 ||
        (x != 'x' && x != 'X') || columns < 1 || rows < 1 || columns > 100 || rows > 100) {
      std::string stocks;
      for (const Stock& s : kStocks)
        stocks += std::string(stocks.empty() ? "" : ", ") + s.name;
      throw CLI::ValidationError("--sheet", "wants COLSxROWS (1 to 100 each) or one of " + stocks +
                                                ", not \"" + Shortened(request.sheet) + "\"");
    }
    layout.columns = columns, layout.rows = rows;
  }
  // The two options run in different directions: --margins gives top before left, --gap gives
  // across before down.
  ParseTwo("--margins", request.margins, layout.top, layout.left);
  ParseTwo("--gap", request.gap, layout.across, layout.down);
  if (!request.label.empty()) {
    Length width, height;
    ParseLengthPair("--label", request.label, "xX", 1, 2000, width, height);
    layout.label_width = width.MillimetresOr(1), layout.label_height = height.MillimetresOr(1);
  } else if (!stock) {
    // The labels share what the margins (on both sides) and gaps leave of the page.
    layout.label_width =
        (layout.page.width_mm - 2 * layout.left - (layout.columns - 1) * layout.across) / layout.columns;
    // Eight rows on A4 with 10 mm top margin and 2 mm gaps get (297 - 20 - 14) / 8 = 32.875 mm
    // each.
    layout.label_height =
        (layout.page.height_mm - 2 * layout.top - (layout.rows - 1) * layout.down) / layout.rows;
  }
  // Only the left and top margins are counted here, so explicit labels may reach to the page's far
  // edges.
  const double right =
      layout.left + layout.columns * layout.label_width + (layout.columns - 1) * layout.across;
  const double bottom = layout.top + layout.rows * layout.label_height + (layout.rows - 1) * layout.down;
  // The first two tests catch margins and gaps that use up the whole page, which leaves a computed
  // label size of zero or less.
  if (!(layout.label_width > 0) || !(layout.label_height > 0) || right > layout.page.width_mm + kSlack ||
      bottom > layout.page.height_mm + kSlack)
    throw CLI::ValidationError("--sheet", "the labels do not fit the page: they cover x " + Mm(layout.left) +
                                              " to " + Mm(right) + " mm, y " + Mm(layout.top) + " to " +
                                              Mm(bottom) + " mm; the page is " + Mm(layout.page.width_mm) +
                                              " x " + Mm(layout.page.height_mm) + " mm");
  return layout;
}

namespace {

// A module asked for by --print-module, --dots, a --set of PrinterLineWidth or a loaded store;
// without one the labels are filled.
bool ModuleGiven(const CommandOptions& options) {
  constexpr std::string_view kModule = "printerlinewidth=";
  // The equals sign is part of the compared text, so a property whose name merely begins the same
  // way does not match. A setting shorter than the 17 characters is cut to its own length and
  // cannot match either.
  for (const std::string& setting : options.settings_given) {
    std::string name = setting.substr(0, kModule.size());
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == kModule) return true;
  }
  return options.print.module || options.print.dots > 0 || !options.load.empty();
}

// Dumps the line's build when asked, and says why it is rejected or what a reader should note.
bool Accepted(const CommandOptions& options, BarCode& control, const GivenInput& given,
              const std::string& where, std::ostream& out, std::ostream& err) {
  // Worked out ahead of the dump, which is written for rejected lines as well. A refusal takes the
  // place of the control's own rejection message and also turns down input the control accepts.
  const std::string refusal = DoorRefusal(options, control, given, !options.batch.empty());
  if (options.dump) out << DumpJson(control, false) << '\n';
  if (!control.ValidInput() || !refusal.empty()) {
    err << "quorvel: " << where
        << (refusal.empty()
                ? RejectionMessage(control) + NumberHint(options, given, control, !options.batch.empty())
                : refusal)
        << '\n';
    return false;
  }
  if (!options.quiet)
    for (const std::string& note : ReadingNotes(control))
      err << "quorvel: " << where << "note: " << note << '\n';
  return true;
}

// Where to print a symbol measured at the page's corner so that it stands centred in its label.
std::pair<double, double> LabelOrigin(const SheetLayout& layout, std::size_t on_page, const Extent& symbol) {
  // Places fill row by row from the top left: with three columns, place 4 is column 1, row 1, both
  // counted from zero.
  const int column = static_cast<int>(on_page) % layout.columns,
            row = static_cast<int>(on_page) / layout.columns;
  // On A4-3x7 column 1 starts at 7.25 + 66 = 73.25 mm. A symbol 40 mm wide adds (63.5 - 40) / 2 =
  // 11.75, giving 85. If it was measured from 3 mm on, its origin is 82, because the drawing
  // begins that far right of the point printed at.
  const double x = layout.left + column * (layout.label_width + layout.across) +
                   (layout.label_width - symbol.Width()) / 2 - symbol.left;
  const double y = layout.top + row * (layout.label_height + layout.down) +
                   (layout.label_height - symbol.Height()) / 2 - symbol.top;
  return {x, y};
}

// A ZPL roll keeps the label printed so far and starts the next on a cleared page.
void TurnPage(bool zpl, BoundsSurface& bounds, platform::PrinterSurface& printer,
              std::string& labels_before) {
  if (zpl) {
    // Flushed before the image is taken, as at the end of RunSheet, and the page is cleared only
    // once its label has been added to the roll.
    bounds.Flush();
    labels_before += ZplLabel(printer.GetImage());
    printer.Clear();
  } else {
    printer.NewPage();
  }
}

void ReportSheet(std::ostream& err, std::size_t placed, std::size_t lines, std::size_t rejected,
                 const SheetLayout& layout) {
  // Rounds up to whole pages: with 24 labels a page, 24 placed make (24 - 1) / 24 + 1 = 1 page and
  // 25 make 2. Zero is handled apart because placed - 1 would wrap around.
  const std::size_t pages = placed == 0 ? 0 : (placed - 1) / layout.LabelsPerPage() + 1;
  err << "quorvel: " << placed << " of " << lines << " labels printed on " << pages
      << (pages == 1 ? " page" : " pages");
  if (rejected) err << ", " << rejected << " rejected";
  err << '\n';
}

} // namespace

int RunSheet(const CommandOptions& options, std::ostream& out, std::ostream& err) {
  const SheetLayout layout = ParseSheet(options.print);
  std::vector<BatchLine> lines;
  if (!options.batch.empty())
    lines = ReadBatchLines(options.batch);
  else
    lines.push_back({1, 1, options.data.value_or(""), {}, {}});
  // The paths are checked after the batch is read but before anything is drawn, so a bad path
  // costs no printing work.
  CheckOutputPath("--print", options.print.file);
  if (!options.save.empty()) CheckOutputPath("--save", options.save);
  CheckDistinct({{"--save", options.save}, {"--print", options.print.file}});

  PrintRequest request = options.print;
  char page[64];
  // The layout's page may come from the stock rather than from --page, so it is written back as
  // text for CreatePrinter to parse. Six decimals keep the error within kSlack.
  std::snprintf(page, sizeof page, "%.6fx%.6fmm", layout.page.width_mm, layout.page.height_mm);
  request.page = page;
  const auto printer = CreatePrinter(request);
  // A ZPL file holds a roll of labels, a page each.
  const bool zpl = IsZplPath(options.print.file);
  std::string labels_before;
  const bool one_page = !zpl && (printer->Target() == platform::PrintTarget::kSvg ||
                                 printer->Target() == platform::PrintTarget::kPng);
  // Counts the lines read, not those accepted, so a batch that is too long is refused before the
  // first symbol is drawn, even if rejections would have made it fit.
  if (one_page && lines.size() > static_cast<std::size_t>(layout.LabelsPerPage()))
    throw Error("--print: an SVG or PNG file holds one page of " + std::to_string(layout.LabelsPerPage()) +
                " labels, not " + std::to_string(lines.size()) + "; print to .pdf or .ps");
  const auto bounds = std::make_shared<BoundsSurface>(printer);
  bounds->SetBarReduction(options.print.bar_reduction);
  Session session(options, bounds);
  // Fitting to the label is the default; a module given in any of the ways ModuleGiven knows turns
  // it off, unless fit is set as well.
  const bool fit = options.print.fit || !ModuleGiven(options);
  std::string last_note;
  FitSpan span; // the labels' fitted modules, searched once where they agree

  std::size_t placed = 0, rejected = 0;
  for (const BatchLine& line : lines) {
    const GivenInput given = options.batch.empty() ? SingleInput(options) : LineInput(options, line.data);
    // A number's own style (told by its length) may differ from the line's before.
    if (line.n == 1 || !given.input || given.style != options.style) {
      session.Build(given.input, given.style);
    } else {
      session.ChangeInput(*given.input);
    }
    BarCode& control = session.Control();
    const std::string where = options.batch.empty() ? "" : "line " + std::to_string(line.number) + ": ";
    if (!Accepted(options, control, given, where, out, err)) {
      ++rejected;
      if (options.stop_on_error) break;
      continue;
    }

    // Measured where it falls at the page's corner, then printed centred in its label.
    const std::int32_t mode = control.PrinterScaleMode();
    const PrintModule module = fit ? FitModule(options.print, control, *bounds, *printer, layout.label_width,
                                               layout.label_height, &span)
                                   : ChooseModule(options.print, control, *printer);
    CheckBarReduction(options.print, control, *printer, module.module);
    // A note is reported once for a run of lines that share it. A line without a note resets
    // last_note, so the same note after it is reported again.
    if (!options.quiet && !module.note.empty() && module.note != last_note)
      err << "quorvel: " << where << "note: " << module.note << '\n';
    last_note = module.note;
    Extent symbol;
    // The choice of module may already have measured the symbol; only without that extent is it
    // drawn here at 0,0 to be measured.
    if (module.drawn) {
      symbol = *module.drawn;
    } else {
      bounds->Begin(false);
      control.BarcodePrint(0, 0, u"", -1, ResolveLength(options.print.height, *printer, mode), module.module,
                           options.print.ratio);
      symbol = bounds->Drawn();
    }
    // A symbol that drew nothing uses up no label and counts as neither placed nor rejected.
    if (symbol.Empty()) continue;
    // Ends the whole run rather than skipping the line. FinishPrint has not been reached by then,
    // so labels placed earlier are not written out either.
    if (symbol.Width() > layout.label_width + kSlack || symbol.Height() > layout.label_height + kSlack)
      throw Error(where + "the symbol is " + Mm(symbol.Width()) + " x " + Mm(symbol.Height()) +
                  " mm, larger than the label of " + Mm(layout.label_width) + " x " +
                  Mm(layout.label_height) + " mm; nothing was printed");
    // The page is turned only when another label needs it, so a batch that exactly fills its last
    // page gets no blank one after it. Since placed leaves out rejected lines, these leave no gaps
    // on the sheet.
    const std::size_t on_page = placed % layout.LabelsPerPage();
    if (placed > 0 && on_page == 0) TurnPage(zpl, *bounds, *printer, labels_before);
    const auto [x, y] = LabelOrigin(layout, on_page, symbol);
    bounds->Begin(true);
    control.BarcodePrint(static_cast<float>(printer->ScaleX(x, platform::kUnitMillimeters, mode)),
                         static_cast<float>(printer->ScaleY(y, platform::kUnitMillimeters, mode)));
    ++placed;
  }
  // The store and the sheet appear together.
  platform::WholeFileBatch files(platform::Links::kFollowOwn, platform::Temporaries::kUnnamed);
  if (!options.save.empty()) {
    platform::JsonPropertyStore store(options.save);
    session.Control().WriteProperties(store);
    store.Save(options.save);
  }
  bounds->Flush();
  // Skipped when no label was placed, so no print file is written, while --save still stores the
  // control. After a stop on an error the labels placed before it are written.
  if (placed > 0) FinishPrint(*printer, options.print, labels_before);
  files.Commit();
  if (!options.batch.empty()) ReportSheet(err, placed, lines.size(), rejected, layout);
  // One rejected line is enough for kRejected, even when the other labels were printed.
  return rejected ? kRejected : kAccepted;
}

} // namespace quorvel::apps
