#include "apps/quorvel/command_line.h"

#include <CLI/Error.hpp>
#include <CLI/TypeTools.hpp>
#include <algorithm>
#include <array>
#include <cstddef>

namespace quorvel::apps {

namespace {

using Results = std::vector<std::string>;

enum class Takes {
  kNothing, // a flag; --flag=VALUE says true or false
  kOne,     // exactly one value, whatever it looks like (-o -)
  kOneIfAny // the next argument if it is not an option, else none
};

struct OptionRow {
  char short_name; // '\0': none
  std::string_view long_name;
  Takes takes;
  bool repeatable;            // each time given is one more value (--set)
  std::string_view type_name; // as a missing value's message names it
  // Why a value is refused, or empty; null takes any.
  std::string (*refusal)(const std::string& value);
  // False when a value does not convert.
  bool (*store)(const Results& results, CommandLine& line);
};

// Values are converted by CLI11's own conversions, so that each reads as it always has (0x10
// and 010 as numbers, "yes" and "off" as flags).
template <typename T> bool Convert(const Results& results, T& target) {
  return CLI::detail::lexical_conversion<T, T>(results, target);
}

// A flag takes its last value.
bool Flag(const Results& results, bool& target) {
  return CLI::detail::lexical_cast(results.back(), target);
}

std::string RatioRefusal(const std::string& value) {
  int ratio = 0;
  if (!CLI::detail::lexical_cast(value, ratio)) return value;
  return ratio == 2 || ratio == 3 ? std::string() : value + " not in {2,3}";
}

constexpr unsigned kMostJobs = 1024;

std::string JobsRefusal(const std::string& value) {
  unsigned jobs = 0;
  if (CLI::detail::lexical_cast(value, jobs) && jobs >= 1 && jobs <= kMostJobs) return {};
  return "Value " + value + " not in range 1 to " + std::to_string(kMostJobs);
}

#define QV_FLAG(member) [](const Results& r, CommandLine& l) { return Flag(r, l.member); }
#define QV_VALUE(member) [](const Results& r, CommandLine& l) { return Convert(r, l.member); }

// In the order CLI11 was given them: it converted and checked the options given in this order.
constexpr auto kOptions = std::to_array<OptionRow>({
    {'h', "help", Takes::kNothing, false, "", nullptr, QV_FLAG(raw.help)},
    {0, "version", Takes::kNothing, false, "", nullptr, QV_FLAG(raw.version)},
    {'s', "style", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(options.style)},
    {'d', "data", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(options.data)},
    // Without a value in a batch: each line is one.
    {0, "number", Takes::kOneIfAny, false, "TEXT", nullptr, QV_VALUE(options.number)},
    {0, "gs1", Takes::kOneIfAny, false, "TEXT", nullptr, QV_VALUE(options.gs1)},
    {0, "as-control-input", Takes::kNothing, false, "", nullptr, QV_FLAG(options.as_control_input)},
    {0, "set", Takes::kOne, true, "TEXT", nullptr, QV_VALUE(options.settings_given)},
    {0, "load", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(options.load)},
    {0, "save", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(options.save)},
    {0, "demo", Takes::kNothing, false, "", nullptr, QV_FLAG(options.demo)},
    {0, "list-styles", Takes::kNothing, false, "", nullptr, QV_FLAG(raw.list_styles)},
    {0, "clean", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(raw.clean)},
    {0, "dump", Takes::kNothing, false, "", nullptr, QV_FLAG(options.dump)},
    {'q', "quiet", Takes::kNothing, false, "", nullptr, QV_FLAG(options.quiet)},
    {'o', "output", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(options.output)},
    {0, "format", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(options.format)},
    {0, "width", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(raw.width)},
    {0, "height", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(raw.height)},
    {0, "dpi", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(raw.dpi)},
    {0, "copy", Takes::kNothing, false, "", nullptr, QV_FLAG(options.copy)},
    {0, "print", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(options.print.file)},
    {0, "printer-dpi", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(raw.printer_dpi)},
    {0, "page", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(options.print.page)},
    {0, "at", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(options.print.at)},
    {0, "print-height", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(raw.print_height)},
    {0, "print-module", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(raw.print_module)},
    {0, "print-ratio", Takes::kOne, false, "INT:{2,3}", RatioRefusal, QV_VALUE(options.print.ratio)},
    {0, "dots", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(raw.dots)},
    {0, "bar-reduction", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(raw.bar_reduction)},
    {0, "fit", Takes::kNothing, false, "", nullptr, QV_FLAG(options.print.fit)},
    {0, "printer", Takes::kOneIfAny, false, "TEXT", nullptr, QV_VALUE(options.print.queue)},
    {0, "raw", Takes::kNothing, false, "", nullptr, QV_FLAG(options.print.raw)},
    {0, "list-printers", Takes::kNothing, false, "", nullptr, QV_FLAG(raw.list_printers)},
    {0, "batch", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(options.batch)},
    {0, "sheet", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(options.print.sheet)},
    {0, "label", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(options.print.label)},
    {0, "margins", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(options.print.margins)},
    {0, "gap", Takes::kOne, false, "TEXT", nullptr, QV_VALUE(options.print.gap)},
    {0, "jobs", Takes::kOne, false, "UINT:UINT in [1 - 1024]", JobsRefusal, QV_VALUE(options.jobs)},
    {0, "stop-on-error", Takes::kNothing, false, "", nullptr, QV_FLAG(options.stop_on_error)},
});

#undef QV_FLAG
#undef QV_VALUE

enum class Kind { kValue, kLong, kShort, kEnd };

// CLI11 takes these as no option's first character.
bool OptionStart(char c) {
  return c != '-' && c != '!' && c != ' ' && c != '\n';
}

// What an argument is; for an option, its name and what follows it (after = for a long one).
Kind Classify(const std::string& arg, std::string_view& name, std::string_view& rest) {
  if (arg == "--") return Kind::kEnd;
  const std::string_view text = arg;
  if (text.size() > 2 && text.starts_with("--") && OptionStart(text[2])) {
    const std::size_t equals = text.find('=');
    name = text.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
    rest = equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1);
    return Kind::kLong;
  }
  if (text.size() > 1 && text[0] == '-' && OptionStart(text[1])) {
    // No option is a digit: -5 is a value.
    if (text[1] >= '0' && text[1] <= '9') return Kind::kValue;
    name = text.substr(1, 1);
    rest = text.substr(2);
    return Kind::kShort;
  }
  return Kind::kValue;
}

bool IsValue(const std::string& arg) {
  std::string_view name, rest;
  return Classify(arg, name, rest) == Kind::kValue;
}

std::string LongName(const OptionRow& row) {
  return "--" + std::string(row.long_name);
}

} // namespace

void ReadCommandLine(const std::vector<std::string>& args, CommandLine& line) {
  std::array<Results, kOptions.size()> given;
  // Taken from the back, as CLI11 takes them; a short flag's rest goes back as the next option.
  std::vector<std::string> left(args.rbegin(), args.rend());
  bool values_only = false;
  while (!left.empty()) {
    std::string current = std::move(left.back());
    left.pop_back();
    std::string_view name, rest; // within current
    const Kind kind = values_only ? Kind::kValue : Classify(current, name, rest);
    if (kind == Kind::kEnd) values_only = true;
    const auto row = std::ranges::find_if(kOptions, [&](const OptionRow& option) {
      return kind == Kind::kLong    ? option.long_name == name
             : kind == Kind::kShort ? option.short_name != 0 && option.short_name == name[0]
                                    : false;
    });
    if (row == kOptions.end()) {
      line.unexpected.push_back(std::move(current));
      continue;
    }
    Results& results = given[static_cast<std::size_t>(row - kOptions.begin())];
    const auto add = [&](std::string value) {
      results.push_back(std::move(value));
      line.order.push_back(row->long_name);
    };
    if (row->takes == Takes::kNothing) {
      add(kind == Kind::kLong && !rest.empty() && rest != "{}" ? std::string(rest) : "true");
      if (kind == Kind::kShort && !rest.empty()) { // -qs: -s next
        current.erase(1, 1);
        left.push_back(std::move(current));
      }
      continue;
    }
    if (!rest.empty()) {
      add(std::string(rest));
      continue;
    }
    if (row->takes == Takes::kOne) {
      if (left.empty())
        throw CLI::ArgumentMismatch::TypedAtLeast(LongName(*row), 1, std::string(row->type_name));
      add(std::move(left.back()));
      left.pop_back();
      continue;
    }
    bool taken = false;
    if (!left.empty() && IsValue(left.back())) {
      add(std::move(left.back()));
      left.pop_back();
      taken = true;
    }
    // An optional value's -- is eaten, not kept as the end of the options.
    if (!left.empty() && left.back() == "--") left.pop_back();
    if (!taken) add(std::string());
  }

  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    const OptionRow& row = kOptions[i];
    const Results& results = given[i];
    if (results.empty()) continue;
    if (row.refusal)
      for (const std::string& value : results)
        if (std::string why = row.refusal(value); !why.empty())
          throw CLI::ValidationError(LongName(row), why);
    if (row.takes != Takes::kNothing && !row.repeatable && results.size() > 1)
      throw CLI::ArgumentMismatch::AtMost(LongName(row), 1, results.size());
    if (!row.store(results, line)) throw CLI::ConversionError(LongName(row), results);
  }
  // The -- that ends the options is kept with what is left over, but is none of it.
  if (line.unexpected.size() > (values_only ? 1u : 0u)) throw CLI::ExtrasError(line.unexpected);
}

std::vector<std::string> OptionNames() {
  std::vector<std::string> names;
  for (const OptionRow& row : kOptions) {
    names.push_back(LongName(row));
    if (row.short_name) names.push_back(std::string{'-', row.short_name});
  }
  return names;
}

bool Given(const CommandLine& line, std::string_view long_name) {
  if (!long_name.starts_with("--")) return false;
  return std::ranges::find(line.order, long_name.substr(2)) != line.order.end();
}

} // namespace quorvel::apps
