// The independent referee: an off-the-shelf barcode reader decodes what we encoded or drew.
#pragma once

#include "platform/image.h"

#include <string>
#include <string_view>

namespace quorvel::testing {

enum class Symbology { Code39, Code93, Code128, Ean13, Ean8, UpcA, UpcE, Itf, Codabar };

struct ReadOptions {
  bool code39_full_ascii = false;
  bool codabar_start_stop = false; // return the start and stop letters
  bool require_add_on = false;     // EAN/UPC two- or five-digit add-on
  bool itf_check_sum = false;      // ITF: the last digit must be a GS1 (3, 1 weighted) check digit
};

struct Reading {
  bool found = false;
  std::string text; // UTF-8; with an add-on, the main digits, a space and the add-on
  std::string symbology_identifier;
};

// A module string ("1" bar, "0" space) as a plain picture: a few pixels per module, quiet zones.
platform::Image ModulesImage(std::u16string_view modules, int pixels_per_module = 3, int height = 60);

Reading Read(const platform::Image& image, Symbology symbology, const ReadOptions& options = {});
Reading ReadModules(std::u16string_view modules, Symbology symbology, const ReadOptions& options = {});

} // namespace quorvel::testing
