// What the last build derived, as one JSON object.
#pragma once

#include "control/barcode.h"

#include <string>

namespace quorvel::apps {

std::string DumpJson(BarCode& control);

} // namespace quorvel::apps
