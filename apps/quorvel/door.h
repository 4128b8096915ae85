// What the command hands the control for -d, --number and --gs1, and for each line of a batch
// read as numbers or element strings; and what it refuses of what the control accepted.
#pragma once

#include "apps/quorvel/options.h"
#include "control/barcode.h"
#include "control/printed_number.h"

#include <optional>
#include <string>

namespace quorvel::apps {

struct GivenInput {
  std::optional<std::string> input; // the control's input; none: the settings' own
  std::string style;                // as CommandOptions::style; a number's own style by its length
  std::optional<PrintedNumber> number;
  std::string refusal; // refused before the build
  std::string text;    // as the user gave it
};

// The single run's -d, --number or --gs1. A number without a style to read it in is a
// CLI::ValidationError, as a usage error.
GivenInput SingleInput(const CommandOptions& options);
// A line of a batch or a sheet: the control's input, a number as printed, or element strings.
GivenInput LineInput(const CommandOptions& options, const std::string& line);
// After the build: why the door refuses what the control accepted, in a whole message (without
// the command's prefix); empty when it does not. in_batch names the batch's way out.
std::string DoorRefusal(const CommandOptions& options, const BarCode& control, const GivenInput& given,
                        bool in_batch);

// For an input the control rejected that reads as a number as printed with its check digit: the
// hint to --number (" - is the last digit its check digit? use --number ..."); else empty.
std::string NumberHint(const CommandOptions& options, const GivenInput& given, const BarCode& rejected,
                       bool in_batch);

} // namespace quorvel::apps
