/*
 * Calls LookupUpcEanCountry directly on a hand-filled ControlState, without a control or a build.
 * The lookup reads the style and the raw input, writes UpcEanCountry into the same state and
 * reports that key to the notifier, which records it.
 */
#include "support/recording_notifier.h"
#include "support/u16.h"
#include "symbologies/country.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::RecordingNotifier;

TEST(Country, ByTheFirstThreeDigitsOfTheInput) {
  struct Row {
    std::int32_t style;
    std::u16string input;
    std::u16string country;
  };
  // The rows sit on both sides of range edges: 098 is still USA and 099 is nothing, 299 is nothing
  // and 300 is France. The JAN styles give Japan whatever the digits say, while ISBN, EAN-99 and
  // Code 39 give nothing even for 400.
  const Row rows[] = {
      {qv_EAN_13, u"400638133393", u"Germany"},
      {qv_EAN_13, u"000000000000", u"USA"},
      {qv_EAN_13, u"098000000000", u"USA"},
      {qv_EAN_13, u"099000000000", u""},
      {qv_EAN_13, u"299000000000", u""},
      {qv_EAN_13, u"300000000000", u"France"},
      {qv_EAN_13, u"441000000000", u""},
      {qv_EAN_13, u"450000000000", u"Japan"},
      {qv_EAN_13, u"495000000000", u"Japan"},
      {qv_EAN_13, u"745000000000", u"Guatemala, El Salvador, Honduras, Nicaragua, Costa Rica, Panama"},
      {qv_EAN_13, u"775000000000", u"Peru"},
      {qv_EAN_13, u"785000000000", u"Peru"},
      {qv_EAN_13, u"858000000000", u"Slovokia"},
      {qv_EAN_13, u"959000000000", u"Papua New Guinea"},
      {qv_EAN_13, u"960000000000", u""},
      {qv_EAN_13, u"978030640615", u""}, // a book number typed as plain EAN-13
      {qv_EAN_8, u"5012345", u"United Kingdom"},
      {qv_UPC_A, u"03600029145", u"USA"}, // prefix 036, the number system digit first
      {qv_UPC_E, u"0425261", u"USA"},
      {qv_UPC_E, u"01234000005", u"USA"}, // the input's digits even when it is converted
      {qv_JAN13, u"1234567890", u"Japan"},
      {qv_JAN8, u"99999", u"Japan"},
      {qv_ISBN, u"400638133", u""},
      {qv_EAN_99, u"4006381333", u""},
      {qv_Code39, u"400", u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.style) + " " + testing::U8(row.input));
    ControlState state;
    state.BarCodeStyle = row.style;
    state.BarCodeInput = row.input;
    // A leftover value shows that a row without a country empties the field instead of leaving it
    // alone.
    state.UpcEanCountry = u"stale";
    RecordingNotifier host;
    LookupUpcEanCountry(state, host);
    EXPECT_EQ(state.UpcEanCountry, row.country);
    // One notice is sent for each lookup, also when the result is empty.
    EXPECT_EQ(host.keys, std::vector<std::string>{"UpcEanCountry"});
  }
}

TEST(Country, NotifiesAlsoWhenTheCountryStays) {
  ControlState state;
  state.BarCodeStyle = qv_EAN_13;
  state.BarCodeInput = u"400638133393";
  RecordingNotifier host;
  LookupUpcEanCountry(state, host);
  LookupUpcEanCountry(state, host);
  EXPECT_EQ(state.UpcEanCountry, u"Germany");
  EXPECT_EQ(host.keys, (std::vector<std::string>{"UpcEanCountry", "UpcEanCountry"}));
}

} // namespace
} // namespace quorvel
