// The nine events of the control, as the host receives them.
#pragma once

#include <cstdint>
#include <quorvel/core/export.h>
#include <string>
#include <variant>

namespace quorvel::platform {

struct BarcodeStyleChange {
  std::int32_t OldStyle = 0;
};
struct BarcodeInputChange {
  std::u16string OldInput;
};
struct AutoSizeChange {
  std::int32_t OldAutoSize = 0;
};
struct InvalidInput {
  std::u16string LastValidInput;
  std::int32_t LastValidStyle = 0;
};
struct Click {};
struct DblClick {};
struct MouseArgs {
  std::int16_t Button = 0;
  std::int16_t Shift = 0;
  float x = 0;
  float y = 0;
};
struct MouseDown : MouseArgs {};
struct MouseMove : MouseArgs {};
struct MouseUp : MouseArgs {};

// In the order of their identities 1 to 9; index() + 1 is the identity.
using Event = std::variant<BarcodeStyleChange, BarcodeInputChange, AutoSizeChange, InvalidInput, Click,
                           DblClick, MouseDown, MouseMove, MouseUp>;

QUORVEL_EXPORT const char* EventName(const Event& event);

} // namespace quorvel::platform
