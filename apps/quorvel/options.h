// Everything the command line asked for, read and checked before any control is made.
#pragma once

#include "apps/quorvel/units.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvel::apps {

// Exit statuses: done, an input rejected, a usage or system error.
constexpr int kAccepted = 0;
constexpr int kRejected = 1;
constexpr int kFailed = 2;

// A --set, or the style and input, in the order they were given.
struct Step {
  enum Kind { kSetting, kStyleAndInput } kind;
  std::string setting; // NAME=VALUE
};

struct PrintRequest {
  std::string file;
  double dots_per_inch = 0; // 0: 300 for PNG, 1200 for the documents
  std::string at = "0,0";   // bare numbers in PrinterScaleMode units
  std::string page;         // bare numbers in millimetres; empty: A4
  std::optional<Length> height, module;
  int ratio = -1;
  int dots = 0;          // dots a module; 0: from the module asked for
  int bar_reduction = 0; // dots taken off every bar
  bool fit = false;      // the largest module that fits the label or page
  // A print queue; empty names the default queue. Raw sends a ZPL label as it is.
  std::optional<std::string> queue;
  bool raw = false;
  // Label sheets; an empty sheet prints one symbol at --at.
  std::string sheet;   // "3x8" or a named stock ("A4-3x8")
  std::string label;   // WxH
  std::string margins; // "TOP,LEFT" or one length for both
  std::string gap;     // "ACROSS,DOWN" or one length for both
};

struct CommandOptions {
  std::string style;
  std::optional<std::string> data;
  std::optional<std::string> number;
  std::optional<std::string> gs1;          // element strings in brackets
  bool number_lines = false;               // --batch with --number: each line a number as printed
  bool gs1_lines = false;                  // --batch with --gs1: each line element strings
  bool as_control_input = false;           // take the control's reading where it is another number
  std::vector<std::string> settings_given; // --set, as given
  std::vector<Step> steps;
  std::string load, save;
  bool demo = false;
  bool dump = false;
  bool quiet = false;
  std::string output, format;
  std::optional<Length> width, height;
  double dpi = 96;
  bool copy = false;
  PrintRequest print;
  std::string batch;
  unsigned jobs = 0; // 0: one per core
  bool stop_on_error = false;
};

} // namespace quorvel::apps
