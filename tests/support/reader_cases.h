// One input a readable style, with what the independent reader must find in the control's
// pictures and printed pages of it. Each expected text is the input with the check characters
// of its standard, worked out by hand, never taken from our output.
#pragma once

#include "support/reader.h"

#include <cstdint>
#include <span>
#include <string>

namespace quorvel::testing {

struct ReaderCase {
  std::int32_t style;
  std::u16string input;
  Symbology symbology;
  std::string read; // what the reader returns: data and check characters
  bool use_check = true;
  ReadOptions options = {};
  bool retail = false; // a UPC/EAN style: read in the retail layout as well as plain
};

std::span<const ReaderCase> ReaderCases();

} // namespace quorvel::testing
