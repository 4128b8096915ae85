/*
 * Encodes the EAN styles with fixed leading digits by putting those digits before BarCodeInput and
 * passing the result to EncodeEan13 or EncodeEan8. AcceptDigits runs first, so lengths are judged
 * and reported in the digits the user typed, without the prefix. Book numbers also get a
 * ten-character notation in ISBNOutput.
 */
#include "symbologies/ean_prefixed.h"

#include "symbologies/ean_upc.h"

namespace quorvel {

namespace {

// The prefixed styles check their own input before the EAN encoder sees prefix and input.
bool AcceptDigits(ControlState& state, platform::PropertyNotifier& host, std::size_t data_length) {
  // ValidateInput runs after the set is in place, and the digit arithmetic further on relies on
  // digits alone.
  state.CharSet = u"0123456789";
  state.Modules.clear();
  if (!ValidateInput(state, host)) return false;
  const std::size_t length = state.BarCodeInput.size();
  // data_length excludes the prefix: 10 typed digits and "49" make the 12 that EAN-13 needs, and
  // an add-on leaves the same difference.
  if (!IsAddOnLength(length, data_length)) {
    RejectInput(state, host, AddOnLengthReason(data_length, length));
    return false;
  }
  return true;
}

// Weights 10 down to 2 over the nine digits; grouped as the ten-character book number.
std::u16string BookNumberNotation(std::u16string_view nine) {
  int sum = 0;
  for (std::size_t i = 0; i < 9; ++i)
    sum += static_cast<int>(10 - i) * (nine[i] - u'0');
  // The outer modulo turns 11 into 0. For 030640615 the sum is 130, 130 mod 11 is 9 and the check
  // is 2, giving 0-306406-15-2.
  const int check = (11 - sum % 11) % 11;
  std::u16string notation;
  notation.append(nine.substr(0, 1)).append(u"-").append(nine.substr(1, 6)).append(u"-");
  notation.append(nine.substr(7, 2)).append(u"-");
  // A check value of 10 has no single digit and is written as "X".
  notation += check == 10 ? u'X' : static_cast<char16_t>(u'0' + check);
  return notation;
}

} // namespace

std::u16string_view NumberPrefix(std::int32_t style) {
  switch (style) {
  case qv_JAN13:
  case qv_JAN8:
    return u"49";
  case qv_EAN_99:
    return u"99";
  case qv_ISSN:
    return u"977";
  case qv_ISBN:
    return u"978";
  case qv_ISMN:
    return u"979";
  default:
    return {};
  }
}

void EncodeJan13(ControlState& state, platform::PropertyNotifier& host) {
  if (AcceptDigits(state, host, 10))
    EncodeEan13(state, host, std::u16string(NumberPrefix(qv_JAN13)) + state.BarCodeInput);
}

void EncodeJan8(ControlState& state, platform::PropertyNotifier& host) {
  if (AcceptDigits(state, host, 5))
    EncodeEan8(state, host, std::u16string(NumberPrefix(qv_JAN8)) + state.BarCodeInput);
}

void EncodeEan99(ControlState& state, platform::PropertyNotifier& host) {
  if (AcceptDigits(state, host, 10))
    EncodeEan13(state, host, std::u16string(NumberPrefix(qv_EAN_99)) + state.BarCodeInput);
}

void EncodeBookNumber(ControlState& state, platform::PropertyNotifier& host, std::int32_t selector) {
  if (!AcceptDigits(state, host, 9)) return;
  // The selector indexes this array directly, so callers must pass 0, 1 or 2.
  constexpr std::int32_t kStyleOfSelector[] = {qv_ISSN, qv_ISBN, qv_ISMN};
  EncodeEan13(state, host, std::u16string(NumberPrefix(kStyleOfSelector[selector])) + state.BarCodeInput);
  state.ISBNOutput = BookNumberNotation(std::u16string_view(state.BarCodeInput).substr(0, 9));
}

} // namespace quorvel
