// The command's side of numbers as printed: the library reads them, the command turns a text that
// is no number of the style into a usage error.
#pragma once

#include "control/printed_number.h"

#include <cstdint>
#include <string>

namespace quorvel::apps {

using NumberInput = PrintedNumber;
using quorvel::HasCheckDigit;
using quorvel::StyleForNumber;

// As ReadPrintedNumber; a text no style of the number family takes is a CLI::ValidationError.
NumberInput ParseNumber(const std::string& number, std::int32_t style);
// Empty when the build's check digit is the printed one, else the refusal ("check digit should be 2").
inline std::string CheckNumber(const BarCode& control, const NumberInput& number) {
  return CheckPrintedNumber(control, number);
}

} // namespace quorvel::apps
