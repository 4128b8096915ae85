// Code 39, its full-ASCII form and the PZN pharmaceutical number.
#pragma once

#include "symbologies/encoder.h"

#include <string_view>

namespace quorvel {

// Empty text encodes BarCodeInput after validating it; other text is already prepared.
void EncodeCode39(ControlState& state, platform::PropertyNotifier& host, std::u16string_view text,
                  bool pzn_mode);
void EncodeCode39Ext(ControlState& state, platform::PropertyNotifier& host);
void EncodePzn(ControlState& state, platform::PropertyNotifier& host);

} // namespace quorvel
