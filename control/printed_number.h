// Numbers as they are printed on products, with their check digit, and the inputs the control
// reads as another number than the digits given: what every door (the command, the facade, C,
// Python) turns into the control's input and refuses alike.
#pragma once

#include "control/barcode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

struct PrintedNumber {
  std::string input;   // the control's input: the number without prefix and check digit, add-on after
  char check = 0;      // the check character printed
  bool isbn10 = false; // the check is the ten-character book number's
  std::string printed; // the digits as printed, add-on included, for the comparison with the build
  std::string refusal; // why the text is no printed number of the style; empty when it is one
};

// The styles whose numbers are printed with a check digit the control computes.
bool HasCheckDigit(std::int32_t style);
// The style a printed number of this length usually is: 8 EAN-8, 10 ISBN, 12 UPC-A, 13 EAN-13,
// 14 ITF-14; none for another length.
std::optional<std::int32_t> StyleForNumber(std::string_view number);
// Splits "4006381333931+12" (spaces and hyphens between digits allowed) into the control's input.
PrintedNumber ReadPrintedNumber(std::string_view number, std::int32_t style);
// After the control built number.input: empty when its check digit is the printed one, else the
// refusal ("check digit should be 2, not 3").
std::string CheckPrintedNumber(const BarCode& control, const PrintedNumber& number);

// Empty unless the control read an accepted input as a number other than the digits given: twelve
// digits under UPC-A or UPC-E are read as a UPC-E number with a five-digit add-on, while a
// twelve-digit number is almost always a UPC-A number with its check digit. The text says how it
// was read, without the way out, which is the door's to name.
std::string OtherReading(const BarCode& control);

} // namespace quorvel
