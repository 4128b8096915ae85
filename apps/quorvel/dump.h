// What the last build derived, as one JSON object.
#pragma once

#include <string>

#include "control/barcode.h"

namespace quorvel::apps {

std::string DumpJson(BarCode& control);

}  // namespace quorvel::apps
