#include "symbologies/ean_prefixed.h"

#include "symbologies/ean_upc.h"

namespace quorvel {

namespace {

// The prefixed styles check their own input before the EAN encoder sees prefix and input.
bool AcceptDigits(ControlState& state, platform::PropertyNotifier& host, std::size_t data_length) {
  state.CharSet = u"0123456789";
  state.Modules.clear();
  if (!ValidateInput(state, host)) return false;
  const std::size_t length = state.BarCodeInput.size();
  if (length != data_length && length != data_length + 2 && length != data_length + 5) {
    RejectInput(state, host);
    return false;
  }
  return true;
}

// Weights 10 down to 2 over the nine digits; grouped as the ten-character book number.
std::u16string BookNumberNotation(std::u16string_view nine) {
  int sum = 0;
  for (std::size_t i = 0; i < 9; ++i)
    sum += static_cast<int>(10 - i) * (nine[i] - u'0');
  const int check = (11 - sum % 11) % 11;
  std::u16string notation;
  notation.append(nine.substr(0, 1)).append(u"-").append(nine.substr(1, 6)).append(u"-");
  notation.append(nine.substr(7, 2)).append(u"-");
  notation += check == 10 ? u'X' : static_cast<char16_t>(u'0' + check);
  return notation;
}

} // namespace

void EncodeJan13(ControlState& state, platform::PropertyNotifier& host) {
  if (AcceptDigits(state, host, 10)) EncodeEan13(state, host, u"49" + state.BarCodeInput);
}

void EncodeJan8(ControlState& state, platform::PropertyNotifier& host) {
  if (AcceptDigits(state, host, 5)) EncodeEan8(state, host, u"49" + state.BarCodeInput);
}

void EncodeEan99(ControlState& state, platform::PropertyNotifier& host) {
  if (AcceptDigits(state, host, 10)) EncodeEan13(state, host, u"99" + state.BarCodeInput);
}

void EncodeBookNumber(ControlState& state, platform::PropertyNotifier& host, std::int32_t selector) {
  if (!AcceptDigits(state, host, 9)) return;
  std::u16string prefix = u"97";
  prefix += static_cast<char16_t>(u'0' + selector + 7);
  EncodeEan13(state, host, prefix + state.BarCodeInput);
  state.ISBNOutput = BookNumberNotation(std::u16string_view(state.BarCodeInput).substr(0, 9));
}

} // namespace quorvel
