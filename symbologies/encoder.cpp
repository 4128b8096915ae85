/*
 * Checks input against a symbology's character set, words the refusals, and turns compact bar
 * descriptions into strings of single modules. The control state carries everything between the
 * steps, and the two expanders replace Modules in place. An encoder therefore sets CharSet before
 * validating and runs an expander at most once, since a second run would take finished modules for
 * element codes.
 */
#include "symbologies/encoder.h"

#include <numeric>

namespace quorvel {

// Digits come out lowest first, so each goes in at the front; the do loop lets 0 give "0" and not
// an empty text.
std::u16string DecimalText(std::size_t n) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n != 0);
  return text;
}

namespace {

std::u16string Quoted(char16_t c) {
  if (c > u' ' && c < 0x7F) return std::u16string(u"'") + c + u"'";
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string code = u"U+";
  for (int shift = 12; shift >= 0; shift -= 4)
    code += kHex[(c >> shift) & 0xF];
  return code;
}

// The character set in runs ("0-9A-Z -.$/+%"), short enough for one line.
std::u16string DescribeCharSet(std::u16string_view set) {
  std::u16string text;
  for (std::size_t i = 0; i < set.size();) {
    std::size_t end = i;
    while (end + 1 < set.size() && set[end + 1] == set[end] + 1)
      ++end;
    // Only three or more consecutive codes become a range: "ABC" gives "A-C", while "AB" stays, as
    // a dash would lengthen it.
    if (end - i >= 2) {
      text.append(1, set[i]).append(u"-").append(1, set[end]);
    } else {
      text.append(set.substr(i, end - i + 1));
    }
    i = end + 1;
  }
  return text;
}

} // namespace

std::u16string MissingCharacterReason(const ControlState& state, char16_t c, std::size_t position) {
  std::u16string reason =
      u"has no character " + Quoted(c) + u" (at position " + DecimalText(position + 1) + u")";
  if (state.CharSet == u"0123456789") return reason + u"; it takes digits only";
  if (state.CharSet.size() <= 64) return reason + u"; it takes " + DescribeCharSet(state.CharSet);
  return reason;
}

std::u16string LengthGiven(std::size_t length) {
  return u"; " + DecimalText(length) + u" given";
}

bool ValidateInput(ControlState& state, platform::PropertyNotifier& host) {
  state.ValidInput = true;
  state.RejectReason.clear();
  for (std::size_t i = 0; i < state.BarCodeInput.size(); ++i) {
    const char16_t c = state.BarCodeInput[i];
    if (state.CharSet.find(c) == std::u16string::npos) {
      state.ValidInput = false;
      state.RejectReason = MissingCharacterReason(state, c, i);
      break;
    }
  }
  // The host is told on success too, and only after RejectReason is set, so a handler reading the
  // state finds both fields in agreement.
  host.PropertyChanged(u"ValidInput");
  return state.ValidInput;
}

void RejectInput(ControlState& state, platform::PropertyNotifier& host, std::u16string reason) {
  state.ValidInput = false;
  state.RejectReason = std::move(reason);
  host.PropertyChanged(u"ValidInput");
}

// Both expanders take strings of any length; the 32767-character limit of a 16-bit position
// counter has no reason to exist here.
void ExpandElements(ControlState& state) {
  const std::size_t wide = state.WideNarrowRatio == 2 ? 2 : 3;
  std::u16string modules;
  modules.reserve(state.Modules.size() * 2);
  for (std::size_t i = 0; i < state.Modules.size(); ++i) {
    const char16_t element = state.Modules[i];
    // A '2' is three modules whatever the ratio. Even positions are bars: "010" at ratio 2 becomes
    // "1001".
    const std::size_t width = element == u'2' ? 3 : element == u'0' ? 1 : wide;
    modules.append(width, i % 2 == 0 ? u'1' : u'0');
  }
  state.Modules = std::move(modules);
}

void ExpandWidths(ControlState& state) {
  std::u16string modules;
  modules.reserve(state.Modules.size() * 3);
  for (std::size_t i = 0; i < state.Modules.size(); ++i) {
    const char16_t digit = state.Modules[i];
    // A character that is no digit gets width 0 but still takes up a position, so later bars and
    // spaces keep their colours. "212" becomes "11011".
    const std::size_t width = digit >= u'0' && digit <= u'9' ? digit - u'0' : 0;
    modules.append(width, i % 2 == 0 ? u'1' : u'0');
  }
  state.Modules = std::move(modules);
}

std::u16string CharacterRange(char16_t first, char16_t last) {
  if (last < first) return {};
  std::u16string range(static_cast<std::size_t>(last - first) + 1, u'\0');
  std::iota(range.begin(), range.end(), first);
  return range;
}

} // namespace quorvel
