// Numbers as they are printed on products, with their check digit: what the control takes as its
// input, and the check digit to hold the build to.
#pragma once

#include "control/barcode.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::apps {

struct NumberInput {
  std::string input;   // the control's input: the number without prefix and check digit, add-on after
  char check = 0;      // the check character printed
  bool isbn10 = false; // the check is the ten-character book number's
  std::string printed; // the digits as printed, add-on included, for the comparison with the build
};

// The styles whose numbers are printed with a check digit the control computes.
bool HasCheckDigit(std::int32_t style);
// The style a printed number of this length usually is, for --number without --style.
std::optional<std::int32_t> StyleForNumber(const std::string& number);
// Splits "4006381333931+12"; an input no style of the number family takes is a CLI::ValidationError.
NumberInput ParseNumber(const std::string& number, std::int32_t style);
// Empty when the build's check digit is the printed one, else the refusal ("check digit should be 2").
std::string CheckNumber(const BarCode& control, const NumberInput& number);

} // namespace quorvel::apps
