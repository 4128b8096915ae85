/*
 * Finds the country of issue by turning the leading digits of BarCodeInput into a number and
 * searching a table of inclusive ranges for it. The bar code style decides whether the digits are
 * consulted at all, since the JAN styles have a fixed answer and other styles have none. The
 * result goes into UpcEanCountry and the host is notified on every path. The table's order is
 * checked at compile time.
 */
#include "symbologies/country.h"

#include <array>

namespace quorvel {

namespace {

// One row of the table. A single prefix has equal ends, as in 471 to 471, and a country may own
// several rows, as Japan does.
struct PrefixRange {
  int first; // both ends included
  int last;
  // Views a string literal, so results of the search stay valid for the whole run of the program.
  std::u16string_view country;
};

// Countries of issue by the first three digits, in ascending order; gaps give no country.
// clang-format off
constexpr std::array<PrefixRange, 80> kPrefixes{{
    {0, 98, u"USA"},
    {300, 379, u"France"},
    {400, 440, u"Germany"},
    {450, 459, u"Japan"},
    {460, 469, u"Russian Federation"},
    {471, 471, u"Taiwan"},
    {474, 474, u"Estonia"},
    {475, 475, u"Latvia"},
    {477, 477, u"Lithuania"},
    {479, 479, u"Sri Lanka"},
    {480, 480, u"Philippines"},
    {481, 481, u"Belarus"},
    {482, 482, u"Ukraine"},
    {484, 484, u"Moldova"},
    {485, 485, u"Armenia"},
    {486, 486, u"Georgia"},
    {487, 487, u"Kazakhstan"},
    {489, 489, u"Hong Kong"},
    {490, 499, u"Japan"},
    {500, 509, u"United Kingdom"},
    {520, 520, u"Greece"},
    {528, 528, u"Lebanon"},
    {529, 529, u"Cyprus"},
    {531, 531, u"Macedonia"},
    {535, 535, u"Malta"},
    {539, 539, u"Ireland"},
    {540, 549, u"Belgium and Luxembourg"},
    {560, 560, u"Portugal"},
    {569, 569, u"Iceland"},
    {570, 579, u"Denmark"},
    {590, 590, u"Poland"},
    {594, 594, u"Romania"},
    {599, 599, u"Hungary"},
    {600, 601, u"South Africa"},
    {609, 609, u"Mauritius"},
    {611, 611, u"Morocco"},
    {613, 613, u"Algeria"},
    {619, 619, u"Tunisia"},
    {622, 622, u"Egypt"},
    {625, 625, u"Jordan"},
    {626, 626, u"Iran"},
    {640, 649, u"Finland"},
    {690, 692, u"China"},
    {700, 709, u"Norway"},
    {729, 729, u"Israel"},
    {730, 739, u"Sweden"},
    {740, 745, u"Guatemala, El Salvador, Honduras, Nicaragua, Costa Rica, Panama"},
    {746, 746, u"Republica Dominicana"},
    {750, 750, u"Mexico"},
    {759, 759, u"Venezuela"},
    {760, 769, u"Switzerland"},
    {770, 770, u"Colombia"},
    {773, 773, u"Uruguay"},
    {775, 775, u"Peru"},
    {777, 777, u"Bolivia"},
    {779, 779, u"Argentina"},
    {780, 780, u"Chile"},
    {784, 784, u"Paraguay"},
    {785, 785, u"Peru"},
    {786, 786, u"Ecuador"},
    {789, 789, u"Brazil"},
    {800, 839, u"Italy"},
    {840, 849, u"Spain"},
    {850, 850, u"Cuba"},
    {858, 858, u"Slovokia"},
    {859, 859, u"Czech"},
    {860, 860, u"Yugoslavia"},
    {869, 869, u"Turkey"},
    {870, 879, u"Netherlands"},
    {880, 880, u"South Korea"},
    {885, 885, u"Thailand"},
    {888, 888, u"Singapore"},
    {890, 890, u"India"},
    {893, 893, u"Vietnam"},
    {899, 899, u"Indonesia"},
    {900, 919, u"Austria"},
    {930, 939, u"Australia"},
    {940, 949, u"New Zealand"},
    {955, 955, u"Malaysia"},
    {959, 959, u"Papua New Guinea"},
}};
// clang-format on

constexpr bool RangesAscendWithoutOverlap() {
  // Starts below zero so that the first range may begin at prefix 0.
  int previous_last = -1;
  for (const PrefixRange& range : kPrefixes) {
    // Each range must begin after the end of the one before: 471 after 469 passes, while a range
    // starting at 469 would fail. Equal ends are allowed.
    if (range.first > range.last || range.first <= previous_last) return false;
    previous_last = range.last;
  }
  return true;
}
// A new row in the wrong place stops the build here, so at most one row can match a prefix.
static_assert(RangesAscendWithoutOverlap(), "prefix ranges out of order or overlapping");

// The leading digits among the first three characters; an accepted input has three.
int Prefix(std::u16string_view input) {
  // Builds the number digit by digit: "400" goes 4, 40, 400 and so finds Germany. Leading zeros
  // vanish, so "012" becomes 12.
  int value = 0;
  for (char16_t c : input.substr(0, 3)) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
  }
  return value;
}

std::u16string_view CountryOfPrefix(int prefix) {
  // Both ends belong to the range, so 300 and 379 are both France.
  for (const PrefixRange& range : kPrefixes)
    if (prefix >= range.first && prefix <= range.last) return range.country;
  // A prefix in a gap, such as 470, ends here with an empty view.
  return {};
}

} // namespace

void LookupUpcEanCountry(ControlState& state, platform::PropertyNotifier& host) {
  switch (state.BarCodeStyle) {
  case qv_EAN_8:
  case qv_EAN_13:
  case qv_UPC_A:
  case qv_UPC_E:
    state.UpcEanCountry = CountryOfPrefix(Prefix(state.BarCodeInput));
    break;
  case qv_JAN8:
  case qv_JAN13:
    // The input of these styles does not contain the "49" that the encoder puts in front, so its
    // own digits cannot tell the country.
    state.UpcEanCountry = u"Japan";
    break;
  default:
    // Removes the country left by an earlier style.
    state.UpcEanCountry.clear();
  }
  host.PropertyChanged(u"UpcEanCountry");
}

} // namespace quorvel
