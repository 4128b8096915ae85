// What the last build derived, as one JSON object.
#pragma once

#include "control/barcode.h"

#include <string>

namespace quorvel::apps {

// Indented, or one line (JSON Lines) when indent is false.
std::string DumpJson(BarCode& control, bool indent = true);

} // namespace quorvel::apps
