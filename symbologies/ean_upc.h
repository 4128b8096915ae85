// EAN-13, EAN-8, UPC-A and UPC-E with two- and five-digit add-ons, and the UPC-A/UPC-E
// conversions. Modules are written directly; the guards stand at fixed module positions.
#pragma once

#include "symbologies/encoder.h"

#include <string>
#include <string_view>

namespace quorvel {

// Empty text encodes BarCodeInput; other text is a digit string prepared by a prefixed style.
// BarCodeInput is validated in either case. Lengths 12, 14 or 17 (data plus add-on); the check
// digit is always computed, never taken from the input.
// A number of data_length digits, alone or with a 2- or 5-digit add-on.
bool IsAddOnLength(std::size_t length, std::size_t data_length);
// IsAddOnLength in words, for a length that broke it.
std::u16string AddOnLengthReason(std::size_t data_length, std::size_t length);

void EncodeEan13(ControlState& state, platform::PropertyNotifier& host, std::u16string_view text);
// As EncodeEan13 with lengths 7, 9 or 12.
void EncodeEan8(ControlState& state, platform::PropertyNotifier& host, std::u16string_view text);
// 11, 13 or 16 digits; with ConvertUPCEtoA also 7, 9 or 12 (a UPC-E number, expanded).
void EncodeUpcA(ControlState& state, platform::PropertyNotifier& host);
// 7, 9 or 12 digits of number system 0 or 1; with ConvertUPCAtoE also 11, 13 or 16 (a UPC-A
// number, compressed, invalid when it cannot be).
void EncodeUpcE(ControlState& state, platform::PropertyNotifier& host);

// Check digit of eleven UPC-A digits (weights 3, 1, 3, … from the left); also written to CheckCode.
int UpcCheckDigit(ControlState& state, std::u16string_view eleven);
// The eleven-digit UPC-A number of a seven-digit UPC-E number; empty unless seven characters long.
std::u16string ExpandUpcE(std::u16string_view seven);
// The seven-digit UPC-E number of an eleven-digit UPC-A number; empty when it has none.
std::u16string CompressUpcA(std::u16string_view eleven);

// Append the gap (14 modules for UPC-A and UPC-E at qv_OnePixel, else 10) and the add-on symbol.
void AppendAddOn2(ControlState& state, std::u16string_view digits);
void AppendAddOn5(ControlState& state, std::u16string_view digits);

} // namespace quorvel
