// The two-of-five family: interleaved (with ITF, DUN-14, OPC, Identcode, Leitcode), industrial,
// IATA / China Postage and matrix.
#pragma once

#include "symbologies/encoder.h"

#include <cstdint>

namespace quorvel {

// Modes of the interleaved encoder.
enum : std::int32_t {
  kInterleavedPlain = 0, // any length; check digit (weights 3, 1) only with UseCheckCode
  kInterleavedOpc = 1,   // 9 digits, Luhn check digit, 12345-6789-7
  kInterleavedItf = 2,   // one part of ITF: 13 or 5 digits, weights 3, 1
  kInterleavedIdent = 3, // 11 digits, weights 4, 9, 56.310.243031 3
  kInterleavedLeit = 4,  // 13 digits, weights 4, 9, 21348.075.016.40 1
};

// Encodes BarCodeInput in the given mode. In the plain mode an odd total of digits and check digit
// is rejected unless Add0ToInt25 puts a zero in front.
void EncodeInterleaved25(ControlState& state, platform::PropertyNotifier& host, std::int32_t mode);
// 13 digits, always with check digit; BarCodeOutput is the 14 digits.
void EncodeDun14(ControlState& state, platform::PropertyNotifier& host);
// 13 digits as a 14-digit symbol, or 18 digits as that symbol followed, 27 modules apart, by a
// 6-digit symbol of the last five digits (CheckCode is then the second symbol's).
void EncodeItf(ControlState& state, platform::PropertyNotifier& host);
// Any number of digits, no check digit; the spaces carry no information.
void EncodeIndustrial25(ControlState& state, platform::PropertyNotifier& host);
// IATA 2 of 5 and China Postage (matrix False), Matrix 2 of 5 (True); any number of digits.
void EncodeTwoOfFive(ControlState& state, platform::PropertyNotifier& host, bool matrix);

} // namespace quorvel
