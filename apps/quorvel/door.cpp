/*
 * Turns one text from the user into the input the control is built with, and says why a build the
 * control accepted is still refused. SingleInput and LineInput pick the same three readings
 * (printed number, element strings, plain text) and pack the result in a GivenInput. A refusal
 * found while reading travels in that struct to DoorRefusal, which reports it ahead of its own
 * checks on the built control. NumberHint serves the opposite outcome, an input the control
 * rejected, by trying the text as a printed number in a session of its own.
 */
#include "apps/quorvel/door.h"

#include "apps/quorvel/number.h"
#include "apps/quorvel/session.h"
#include "apps/quorvel/units.h"
#include "core/text.h"
#include "symbologies/gs1.h"

#include <CLI/Error.hpp>

namespace quorvel::apps {

namespace {

// With single set, a validation error leaves as it is. Without it the error becomes this line's
// refusal, with the raw text as input, so one bad line does not end a batch by exception.
GivenInput FromNumber(const CommandOptions& options, const std::string& text, bool single) {
  GivenInput given;
  given.text = text;
  given.style = options.style;
  try {
    if (given.style.empty()) {
      const auto style = StyleForNumber(text);
      if (!style)
        throw CLI::ValidationError("--number", "cannot tell the style of \"" + Shortened(text) +
                                                   "\" by its length; give --style");
      // Stored as decimal text, so that ParseStyle below reads a deduced style and a typed one
      // alike.
      given.style = std::to_string(*style);
    }
    given.number = ParseNumber(text, ParseStyle(given.style));
    given.input = given.number->input;
  } catch (const CLI::ValidationError& e) {
    if (single) throw;
    given.refusal = e.what();
    given.input = text;
  }
  return given;
}

GivenInput FromElementStrings(const CommandOptions& options, const std::string& text) {
  GivenInput given;
  given.text = text;
  given.style = options.style;
  const Gs1Reading reading = ReadBracketedGs1(text);
  if (reading.refusal.empty()) {
    given.input = platform::ToUtf8(Gs1SymbolData(reading.elements));
  } else {
    given.input = text;
    given.refusal =
        StyleDisplayName(qv_UCC_EAN128) + " refuses --gs1 \"" + Shortened(text) + "\": " + reading.refusal;
  }
  return given;
}

} // namespace

GivenInput SingleInput(const CommandOptions& options) {
  if (options.number) return FromNumber(options, *options.number, true);
  if (options.gs1) return FromElementStrings(options, *options.gs1);
  // Absent data stays an absent input, while text becomes empty, which also keeps NumberHint
  // silent.
  return {options.data, options.style, std::nullopt, {}, options.data.value_or("")};
}

GivenInput LineInput(const CommandOptions& options, const std::string& line) {
  if (options.number_lines) return FromNumber(options, line, false);
  if (options.gs1_lines) return FromElementStrings(options, line);
  return {line, options.style, std::nullopt, {}, line};
}

std::string DoorRefusal(const CommandOptions& options, const BarCode& control, const GivenInput& given,
                        bool in_batch) {
  if (!given.refusal.empty()) return given.refusal;
  if (given.number) {
    const std::string fault = CheckPrintedNumber(control, *given.number);
    if (fault.empty()) return {};
    return StyleDisplayName(control.BarCodeStyle()) + " refuses --number " + Shortened(given.text) + ": " +
           fault;
  }
  // Only plain input gets past here: element strings were read under their own rules, and
  // --as-control-input accepts the control's reading.
  if (options.as_control_input || options.gs1 || options.gs1_lines) return {};
  const std::string other = OtherReading(control);
  if (other.empty()) return {};
  return other + "; for the UPC-A number with its check digit use " +
         (in_batch ? "--number with the batch" : "--number " + Shortened(given.text)) +
         ", or --as-control-input for this reading";
}

std::string NumberHint(const CommandOptions& options, const GivenInput& given, const BarCode& rejected,
                       bool in_batch) {
  if (given.number || !given.refusal.empty() || options.gs1 || options.gs1_lines || given.text.empty() ||
      !HasCheckDigit(rejected.BarCodeStyle()))
    return {};
  try {
    const NumberInput number = ParseNumber(given.text, rejected.BarCodeStyle());
    CommandOptions trial = options;
    trial.copy = false;
    Session session(trial);
    session.Build(number.input, std::to_string(rejected.BarCodeStyle()));
    // Both tests are needed: the control must take the shortened input, and the check digit it
    // derives must equal the printed one.
    if (session.Control().ValidInput() && CheckNumber(session.Control(), number).empty())
      return " - is the last digit its check digit? use " +
             (in_batch ? std::string("--number with the batch") : "--number " + Shortened(given.text));
  } catch (const std::exception&) {
    // No hint then.
  }
  return {};
}

} // namespace quorvel::apps
