// The command line read into the command's options: values after their option or as --name=value,
// short options run together (-qs EAN13), -- ending the options. The reading is as the command's
// first parser (CLI11) read it, message for message; only setting it up costs next to nothing.
#pragma once

#include "apps/quorvel/options.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::apps {

// What the command line gives before the checks turn it into options.
struct RawOptions {
  std::string width, height, dpi, printer_dpi, print_height, print_module, dots, bar_reduction, clean;
  bool help = false, version = false, list_styles = false, list_printers = false;
};

struct CommandLine {
  CommandOptions options;
  RawOptions raw;
  // The long name ("--set") of the option each value went to, in the order given.
  std::vector<std::string_view> order;
  // The arguments no option took, in the order given.
  std::vector<std::string> unexpected;
};

// Reads args (without the program's name) into line. A refused line throws what CLI11 threw, with
// its message: CLI::ValidationError for a value its option refuses, CLI::ArgumentMismatch for a
// value missing or an option given twice, CLI::ConversionError for a flag's value that is not
// one, and last CLI::ExtrasError when arguments are left over (in line.unexpected).
void ReadCommandLine(const std::vector<std::string>& args, CommandLine& line);

// Every option name, each option's long name before its short one, in the order the parser lists them.
std::vector<std::string> OptionNames();

// Whether the option of that long name ("--at") was given.
bool Given(const CommandLine& line, std::string_view long_name);

} // namespace quorvel::apps
