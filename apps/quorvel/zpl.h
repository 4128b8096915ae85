// Labels for thermal label printers in their page language, ZPL II: the raster page as one
// graphic field at the printer's dots, the label as wide and long as the page.
#pragma once

#include "platform/image.h"

#include <filesystem>
#include <string>

namespace quorvel::apps {

// A label printer's dots per inch when --printer-dpi leaves it out.
constexpr double kLabelPrinterDotsPerInch = 203;

// By the extension, in any case: .zpl.
bool IsZplPath(const std::filesystem::path& path);

// ^XA, ^PW and ^LL of the page, the page as ^GFA (a dot is printed where the page is darker than
// mid-grey), ^XZ.
std::string ZplLabel(const platform::Image& page);

} // namespace quorvel::apps
