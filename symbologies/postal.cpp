#include "symbologies/postal.h"

namespace quorvel {

namespace {

// Standard Postnet digit codes, five bars each, "1" full height.
// clang-format off
constexpr std::u16string_view kPostnetPatterns =
    u"11000" u"00011" u"00101" u"00110" u"01001"  // 0-4
    u"01010" u"01100" u"10001" u"10010" u"10100";  // 5-9
static_assert(kPostnetPatterns.size() == 50, "Postnet table size mismatch");
// clang-format on

constexpr bool EveryDigitHasTwoFullBars() {
  for (std::size_t digit = 0; digit < 10; ++digit) {
    int full = 0;
    for (char16_t code : kPostnetPatterns.substr(digit * 5, 5))
      full += code == u'1';
    if (full != 2) return false;
  }
  return true;
}
static_assert(EveryDigitHasTwoFullBars(), "Postnet digit without exactly two full bars");

// A character's row is its index div 6, its column its index mod 6.
constexpr std::u16string_view kRoyalMailChars = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Four-state customer code table, four bars per character in the order of kRoyalMailChars.
// clang-format off
constexpr std::u16string_view kRoyalMailPatterns =
    u"0033" u"0213" u"0231" u"2013" u"2031" u"2211"  // 0 1 2 3 4 5
    u"0123" u"0303" u"0321" u"2103" u"2121" u"2301"  // 6 7 8 9 A B
    u"0132" u"0312" u"0330" u"2112" u"2130" u"2310"  // C D E F G H
    u"1023" u"1203" u"1221" u"3003" u"3021" u"3201"  // I J K L M N
    u"1032" u"1212" u"1230" u"3012" u"3030" u"3210"  // O P Q R S T
    u"1122" u"1302" u"1320" u"3102" u"3120" u"3300";  // U V W X Y Z
static_assert(kRoyalMailChars.size() == 36);
// clang-format on
static_assert(kRoyalMailPatterns.size() == 4 * kRoyalMailChars.size(), "Royal Mail table size mismatch");

// The row picks the two bars with an ascender, the column the two with a descender.
constexpr bool RoyalMailFollowsRowsAndColumns() {
  constexpr std::u16string_view pairs[] = {u"0011", u"0101", u"0110", u"1001", u"1010", u"1100"};
  for (std::size_t k = 0; k < 36; ++k)
    for (std::size_t bar = 0; bar < 4; ++bar) {
      const int ascender = pairs[k / 6][bar] - u'0', descender = pairs[k % 6][bar] - u'0';
      if (kRoyalMailPatterns[k * 4 + bar] - u'0' != ascender + 2 * descender) return false;
    }
  return true;
}
static_assert(RoyalMailFollowsRowsAndColumns(), "Royal Mail row breaks the row/column rule");

} // namespace

void EncodePostnet(ControlState& state, platform::PropertyNotifier& host) {
  state.CharSet = u"0123456789";
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;

  state.BarCodeOutput = state.BarCodeInput;
  if (state.UseCheckCode) {
    int sum = 0;
    for (char16_t c : state.BarCodeInput)
      sum = (sum + (c - u'0')) % 10;
    state.CheckCode = std::u16string(1, static_cast<char16_t>(u'0' + (10 - sum) % 10));
    state.BarCodeOutput += state.CheckCode;
  }

  std::u16string codes(1, u'1');
  for (char16_t c : state.BarCodeOutput)
    codes += kPostnetPatterns.substr((c - u'0') * 5u, 5);
  codes += u'1';
  state.Modules = std::move(codes);
}

void EncodeRoyalMail(ControlState& state, platform::PropertyNotifier& host) {
  state.CharSet = kRoyalMailChars;
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;

  state.BarCodeOutput = state.BarCodeInput;
  if (state.UseCheckCode) {
    std::size_t top = 0, bottom = 0;
    for (char16_t c : state.BarCodeInput) {
      const std::size_t k = kRoyalMailChars.find(c);
      top = (top + (k / 6 + 1) % 6) % 6;
      bottom = (bottom + (k % 6 + 1) % 6) % 6;
    }
    // A sum of 0 counts as 6, which is how row and column 5 are reached.
    const std::size_t row = (top == 0 ? 6 : top) - 1, column = (bottom == 0 ? 6 : bottom) - 1;
    state.CheckCode = std::u16string(1, kRoyalMailChars[row * 6 + column]);
    state.BarCodeOutput += state.CheckCode;
  }

  std::u16string codes(1, u'1');
  for (char16_t c : state.BarCodeOutput)
    codes += kRoyalMailPatterns.substr(kRoyalMailChars.find(c) * 4, 4);
  codes += u'3';
  state.Modules = std::move(codes);
}

} // namespace quorvel
