// The command line as the command reads it, against its referee: CLI11 2.1 set up as the command
// first set it up. Every line must read to the same options in the same order, or be refused by the
// same error with the same message.
#include "apps/quorvel/command_line.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using quorvel::apps::CommandLine;
using quorvel::apps::CommandOptions;
using quorvel::apps::RawOptions;
using Args = std::vector<std::string>;

// The brackets keep an option given with an empty value apart from one not given at all: the first
// reads "[]", the second "-". Without them the two would look the same in the compared text.
std::string Shown(const std::optional<std::string>& value) {
  return value ? "[" + *value + "]" : "-";
}

// Every field the command line sets, and the order of the options given.
std::string Described(const CommandOptions& o, const RawOptions& r, const std::vector<std::string>& order) {
  // Each field follows its name in a fixed order, so a row of the table can match neighbours as
  // one piece, such as "number=[] gs1=- ". A field added between two others changes the text such
  // rows look for.
  std::string text = "style=" + o.style + " data=" + Shown(o.data) + " number=" + Shown(o.number) +
                     " gs1=" + Shown(o.gs1) + " set=";
  // Each setting gets its own brackets, so that one setting holding a space or an equals sign
  // cannot pass for two: A=1 and B=2 read "[A=1][B=2]".
  for (const std::string& setting : o.settings_given)
    text += "[" + setting + "]";
  // These are plain strings, so an option given empty and one not given both show nothing after
  // the equals sign. The order list at the end still tells them apart.
  text += " load=" + o.load + " save=" + o.save + " output=" + o.output + " format=" + o.format +
          " print=" + o.print.file + " page=" + o.print.page + " at=" + o.print.at +
          " ratio=" + std::to_string(o.print.ratio) + " printer=" + Shown(o.print.queue) +
          " sheet=" + o.print.sheet + " label=" + o.print.label + " margins=" + o.print.margins +
          " gap=" + o.print.gap + " batch=" + o.batch + " jobs=" + std::to_string(o.jobs) +
          " width=" + r.width + " height=" + r.height + " dpi=" + r.dpi + " printer-dpi=" + r.printer_dpi +
          " print-height=" + r.print_height + " print-module=" + r.print_module + " dots=" + r.dots +
          " bar-reduction=" + r.bar_reduction + " clean=" + r.clean + " flags=";
  // One digit per flag, in the order of this list. For -hq the first digit (help) and the seventh
  // (quiet) are set, which gives 100000100000. A flag inserted here shifts the digits that the
  // rows expect.
  for (const bool flag : {r.help, r.version, o.as_control_input, o.demo, r.list_styles, o.dump, o.quiet,
                          o.copy, o.print.fit, o.print.raw, r.list_printers, o.stop_on_error})
    text += flag ? '1' : '0';
  text += " order=";
  // Options are named once for each time they are given, so --quiet --quiet=off ends in
  // "quiet,quiet,".
  for (const std::string& name : order)
    text += name + ",";
  return text;
}

// The options read, or the error that refused them.
template <typename Parse, typename Left> std::string Outcome(Parse parse, Left unexpected) {
  // Both parsers run through this one function, so that their errors are put into words the same
  // way and the texts can be compared whole. The second callable is called only when arguments
  // were left over, after the parse has run and filled what it reads.
  try {
    return parse();
  } catch (const CLI::ExtrasError& e) {
    // ExtrasError derives from ParseError, so its handler has to stand first or the general one
    // would take it. The arguments left over are listed one by one, since both parsers must agree
    // on which they are and in what order.
    std::string text = "ExtrasError:";
    for (const std::string& arg : unexpected())
      text += " [" + arg + "]";
    return text + " " + e.what();
  } catch (const CLI::ParseError& e) {
    // The name of the error goes in front of its message, so two parsers that refuse a line with
    // the same words but different error types still differ here.
    return e.get_name() + ": " + e.what();
  }
}

// The CommandLine lives outside both lambdas, so what the parse stored in it before throwing,
// above all the unexpected arguments, can still be read when the error is described.
std::string Ours(const Args& args) {
  CommandLine line;
  return Outcome(
      [&] {
        ReadCommandLine(args, line);
        return Described(line.options, line.raw, {line.order.begin(), line.order.end()});
      },
      [&] { return line.unexpected; });
}

// The parser as the command set it up with CLI11, option for option.
void AddReferenceOptions(CLI::App& app, CommandOptions& options, RawOptions& raw) {
  // Called without a name, this takes away the help flag CLI11 adds by itself. That flag would end
  // the parse with an exception of its own, and its names would clash with the -h,--help added
  // next, which is an ordinary flag stored in raw.help.
  app.set_help_flag();
  app.add_flag("-h,--help", raw.help);
  app.add_flag("--version", raw.version);
  app.add_option("-s,--style", options.style);
  app.add_option("-d,--data", options.data);
  // The option may stand without a value. It then holds an empty string instead of nothing, so
  // --number followed by --dump reads as "number=[]" and --dump is still read as a flag.
  app.add_option("--number", options.number)->expected(0, 1);
  app.add_option("--gs1", options.gs1)->expected(0, 1);
  app.add_flag("--as-control-input", options.as_control_input);
  // An option bound to a vector would go on taking the arguments that follow as further values.
  // With this, each --set takes one value and has to be repeated for the next.
  app.add_option("--set", options.settings_given)->allow_extra_args(false);
  app.add_option("--load", options.load);
  app.add_option("--save", options.save);
  app.add_flag("--demo", options.demo);
  app.add_flag("--list-styles", raw.list_styles);
  app.add_option("--clean", raw.clean);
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
  // The check looks at the text before it is stored, so "two" is refused as a ValidationError and
  // not as a failed conversion. It compares numbers, not spellings: 0x3 passes and is stored as 3.
  app.add_option("--print-ratio", options.print.ratio)->check(CLI::IsMember({2, 3}));
  app.add_option("--dots", raw.dots);
  app.add_option("--bar-reduction", raw.bar_reduction);
  app.add_flag("--fit", options.print.fit);
  app.add_option("--printer", options.print.queue)->expected(0, 1);
  app.add_flag("--raw", options.print.raw);
  app.add_flag("--list-printers", raw.list_printers);
  app.add_option("--batch", options.batch);
  app.add_option("--sheet", options.print.sheet);
  app.add_option("--label", options.print.label);
  app.add_option("--margins", options.print.margins);
  app.add_option("--gap", options.print.gap);
  // The unsigned bounds give the check its type, which shows in the messages: a lone --jobs is
  // refused with "UINT in [1 - 1024]". Signed bounds would change that text.
  app.add_option("--jobs", options.jobs)->check(CLI::Range(1u, 1024u));
  app.add_flag("--stop-on-error", options.stop_on_error);
}

// Builds a new parser and new options for each line, so nothing carries over from the line before.
// The parser holds references to options and raw, which therefore have to live as long as it is
// used.
std::string Referee(const Args& args) {
  CLI::App app;
  CommandOptions options;
  RawOptions raw;
  AddReferenceOptions(app, options, raw);
  return Outcome(
      [&] {
        // This overload of parse takes the arguments last first, because it works from the back of
        // the vector. In their natural order the line would be read backwards.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
        // parse_order has one entry for each time an option was met. get_name gives the long name
        // even when the short one was used, so -s becomes "--style" and, without its two dashes,
        // "style". This relies on every option above having a long name.
        std::vector<std::string> order;
        for (const CLI::Option* option : app.parse_order())
          order.push_back(option->get_name().substr(2));
        return Described(options, raw, order);
      },
      [&] { return app.remaining(); });
}

// The quotes make empty arguments and arguments with spaces visible in a failure message.
std::string Joined(const Args& args) {
  std::string text;
  for (const std::string& arg : args)
    text += "'" + arg + "' ";
  return text;
}

// What each row shows; the referee's answer is checked for every row as well.
struct Row {
  Args args;
  // It is looked for anywhere in the outcome, so a row may name only the fields it is about. A
  // trailing space closes a value: "jobs=8 " does not match jobs=80.
  std::string expected; // a part of the outcome
};

// Some rows need a second look. In -qsEAN13 the flag q is followed by s, which takes the rest as
// its value. An empty value after "--data=" counts as none, so the next argument is taken, even
// --dump. A "--" right after --gs1 only ends the values of that option, and -s x is still read;
// after -s x it leaves itself and all that follows over. The last row gives the length 2 because
// the string would otherwise end before its zero byte.
const Row kRows[] = {
    // The bench's lines.
    {{"-s", "EAN_13", "-d", "400638133393", "-o", "a.png"}, "style=EAN_13 data=[400638133393]"},
    {{"-s", "Code128", "-d", "ABCDEFGHIJ", "--set", "AutoSize=qv_OnePixel", "--height", "22", "-o", "a.png"},
     "order=style,data,set,height,output,"},
    // Short options run together and values joined to their option.
    {{"-qsEAN13", "-d5"}, "style=EAN13 data=[5]"},
    {{"-hq"}, "flags=100000100000"},
    {{"--style=UPC-A", "--data=", "--dump"}, "data=[--dump]"},
    {{"-s=x"}, "style==x"},
    // A value is taken whatever it looks like; an optional one only when it is not an option.
    {{"-o", "-"}, "output=-"},
    {{"-d", "--dump"}, "data=[--dump]"},
    {{"--number", "--dump"}, "number=[] gs1=- "},
    {{"--number", "-5"}, "number=[-5]"},
    {{"--gs1", "--", "-s", "x"}, "gs1=[] set= load= save= output= format= print="},
    {{"--printer", "labels", "--raw"}, "printer=[labels]"},
    {{"--set", "A=1", "--set=B=2", "-s", "x", "--set", "C=3"}, "set=[A=1][B=2][C=3]"},
    // Flags with values.
    {{"--quiet=false", "--dump=yes", "--fit=maybe"}, "ConversionError: Could not convert: --fit = maybe"},
    {{"--quiet=false", "--dump=yes", "--copy=7"}, "flags=000001010000"},
    {{"--quiet", "--quiet=off"}, "flags=000000000000 order=quiet,quiet,"},
    // Numbers as CLI11 reads them.
    {{"--jobs", "0x10", "--print-ratio", "0x3"}, "ratio=3 printer=- "},
    {{"--jobs", "010"}, "jobs=8 "},
    {{"--jobs", "0"}, "ValidationError: --jobs: Value 0 not in range 1 to 1024"},
    {{"--jobs", "-1"}, "ValidationError: --jobs: Value -1 not in range 1 to 1024"},
    {{"--print-ratio", "4"}, "ValidationError: --print-ratio: 4 not in {2,3}"},
    {{"--print-ratio", "two"}, "ValidationError: --print-ratio: two"},
    // Values missing, options twice.
    {{"-d", "1", "-s"}, "ArgumentMismatch: --style: 1 required TEXT missing"},
    {{"--jobs"}, "ArgumentMismatch: --jobs: 1 required UINT:UINT in [1 - 1024] missing"},
    {{"--print-ratio"}, "ArgumentMismatch: --print-ratio: 1 required INT:{2,3} missing"},
    {{"-s", "a", "--style", "b"}, "ArgumentMismatch: --style: At Most 1 required but received 2"},
    {{"--number", "--number"}, "ArgumentMismatch: --number: At Most 1 required but received 2"},
    // A refused value is told before arguments left over.
    {{"--bogus", "--jobs", "0"}, "ValidationError: --jobs"},
    // Left over: unknown options, values without one, everything after --.
    {{"--bogus=1", "x", "-5", "-", "---x"}, "ExtrasError: [--bogus=1] [x] [-5] [-] [---x]"},
    {{"-s", "x", "--", "-d", "1"}, "ExtrasError: [--] [-d] [1]"},
    {{"-s", "x", "--"}, "style=x "},
    {{"-qz"}, "ExtrasError: [-z]"},
    {{"--=x", "-!"}, "ExtrasError: [--=x] [-!]"},
    {{std::string("-\0", 2)}, "ExtrasError"},
};

// Each row is checked twice: against its own expected text, which states the behaviour meant, and
// against the referee's whole outcome, which also covers the fields the row does not mention. Both
// checks let the loop go on, so one run shows all rows that differ.
TEST(CommandLine, ReadsAsItsRefereeRowByRow) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(Joined(row.args));
    const std::string ours = Ours(row.args);
    EXPECT_NE(ours.find(row.expected), std::string::npos) << ours;
    EXPECT_EQ(ours, Referee(row.args));
  }
}

// Lines drawn from pieces that each take a different turn in the parser.
TEST(CommandLine, ReadsAsItsRefereeOnDrawnLines) {
  // Some pieces are whole options, others only make sense next to another, such as "-qs", which
  // needs a value after it. There are also numbers at the limits: 4294967297 is 2^32 + 1 and would
  // become a valid 1 if cut to 32 bits, and the twenty nines do not fit in 64 bits.
  const std::vector<std::string> pieces = {"-s",
                                           "EAN13",
                                           "-d",
                                           "123",
                                           "-d5",
                                           "--data=",
                                           "--data=7",
                                           "-qs",
                                           "-q",
                                           "-qd",
                                           "-hq",
                                           "-qz",
                                           "-h",
                                           "--help",
                                           "--version",
                                           "--quiet=false",
                                           "--quiet=abc",
                                           "--quiet=2",
                                           "--quiet={}",
                                           "--quiet=",
                                           "--number",
                                           "--number=",
                                           "--number=12",
                                           "--gs1",
                                           "--gs1=(01)1",
                                           "--printer",
                                           "--printer=lp",
                                           "--raw",
                                           "--",
                                           "-",
                                           "-5",
                                           "-.5",
                                           "-x",
                                           "--bogus",
                                           "--style",
                                           "--set",
                                           "A=1",
                                           "--set=B=2",
                                           "--jobs",
                                           "--jobs=3",
                                           "0",
                                           "4",
                                           "0x10",
                                           "-1",
                                           "abc",
                                           "--jobs=1025",
                                           "--print-ratio",
                                           "2",
                                           "0x3",
                                           "--print-ratio=7",
                                           "--dump",
                                           "--batch",
                                           "f.txt",
                                           "-o",
                                           "a.png",
                                           "-oa.png",
                                           "--width",
                                           "40mm",
                                           "",
                                           "=",
                                           "--=x",
                                           "---x",
                                           "-!",
                                           "--fit",
                                           "--fit=no",
                                           "--stop-on-error",
                                           "--list-styles",
                                           "--sheet",
                                           "A4-3x8",
                                           "--at",
                                           "3mm,3mm",
                                           "--print",
                                           "p.pdf",
                                           "--clean",
                                           "--printer-dpi",
                                           "--dots=3",
                                           "--copy",
                                           "-sd",
                                           "-qoq",
                                           "--help=false",
                                           "-h=1",
                                           "[a,b]",
                                           "--set=[a,b]",
                                           "--jobs= 5",
                                           "--jobs=+5",
                                           "--print-ratio=2.0",
                                           "-d=",
                                           "--DATA",
                                           "-S",
                                           "-qqq",
                                           "-hqs",
                                           "{}",
                                           "-q{}",
                                           "---",
                                           "--data==x",
                                           "-dd",
                                           "--jobs=4294967297",
                                           "--quiet=99999999999999999999"};
  // The fixed seed draws the same lines on each run with the same standard library, so a failure
  // can be repeated. Adding, removing or moving a piece changes which lines are drawn.
  std::mt19937 draw(20);
  // Both bounds are included, hence the size less one.
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 9);
  for (int line = 0; line < 5000; ++line) {
    Args args(static_cast<std::size_t>(length(draw)));
    for (std::string& arg : args)
      arg = pieces[piece(draw)];
    // Stops at the first line that differs and prints it with its arguments quoted, ready to be
    // turned into a row of the table above.
    ASSERT_EQ(Ours(args), Referee(args)) << Joined(args);
  }
}

// OptionNames has to give the long names of an option before its short ones, and the options in
// the order they were added: --help, -h, --version, --style, -s and so on. A new option therefore
// needs the same place in both lists. No line is parsed here.
TEST(CommandLine, KnowsTheRefereesNamesInItsOrder) {
  CLI::App app;
  CommandOptions options;
  RawOptions raw;
  AddReferenceOptions(app, options, raw);
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames())
      names.push_back("--" + name);
    for (const std::string& name : option->get_snames())
      names.push_back("-" + name);
  }
  EXPECT_EQ(quorvel::apps::OptionNames(), names);
}

} // namespace
