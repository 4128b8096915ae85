// Code 93 and its full-ASCII form.
#pragma once

#include "symbologies/encoder.h"

#include <string_view>

namespace quorvel {

// Empty text encodes BarCodeInput after validating it; other text is already prepared (it may hold
// the shift characters "a" to "d"). With UseCheckCode both check characters C and K are added.
void EncodeCode93(ControlState& state, platform::PropertyNotifier& host, std::u16string_view text);
// Accepts codes 0 to 127 and spells them with the shift characters before encoding.
void EncodeCode93Ext(ControlState& state, platform::PropertyNotifier& host);

} // namespace quorvel
