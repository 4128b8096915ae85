#include "platform/surface.h"

#include "platform/error.h"

namespace quorvel::platform {

double TwipsPerRealUnit(std::int32_t unit) {
  switch (unit) {
  case kUnitTwips:
    return 1.0;
  case kUnitInches:
    return 1440.0;
  case kUnitMillimeters:
    return 1440.0 / 25.4;
  case kUnitCentimeters:
    return 1440.0 / 2.54;
  default:
    throw Error("unknown unit code " + std::to_string(unit));
  }
}

} // namespace quorvel::platform
