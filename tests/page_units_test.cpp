// The printer objects' page units: the user unit, its refusals, and the current position kept
// on the page across scale changes. Across and down differ in resolution, so that an axis that
// takes the other's numbers shows.
#include "platform/error.h"
#include "platform/page_units.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace quorvel {
namespace {

using platform::PageUnits;

constexpr double kPageWidthTwips = 14400; // 10 inches
constexpr double kPageHeightTwips = 7200; // 5 inches

TEST(PageUnits, UserUnitsDivideThePageAndKeepTheSizeInUse) {
  PageUnits units(300, 600);
  units.SetMode(platform::kUnitMillimeters);
  units.SetMode(platform::kUnitUser); // a user unit of one millimetre on both axes
  EXPECT_DOUBLE_EQ(units.ConvertX(1, platform::kUnitUser, platform::kUnitMillimeters), 1);
  EXPECT_DOUBLE_EQ(units.ConvertY(1, platform::kUnitUser, platform::kUnitMillimeters), 1);

  units.SetUserWidth(kPageWidthTwips, 100, "the page");
  EXPECT_EQ(units.Mode(), platform::kUnitUser);
  EXPECT_DOUBLE_EQ(units.ExtentX(kPageWidthTwips), 100);
  EXPECT_DOUBLE_EQ(units.DeviceX(100), 3000);
  EXPECT_DOUBLE_EQ(units.UnitsX(30), 1);
  EXPECT_DOUBLE_EQ(units.ExtentY(kPageHeightTwips), 127); // still millimetres down the page

  units.SetUserHeight(kPageHeightTwips, -50, "the page"); // negative turns the axis over
  EXPECT_DOUBLE_EQ(units.ExtentY(kPageHeightTwips), -50);
  EXPECT_DOUBLE_EQ(units.DeviceY(-50), 3000);
  EXPECT_DOUBLE_EQ(units.ExtentX(kPageWidthTwips), 100);

  // Another unit and back to the user unit keeps that unit's size, not the page's division.
  units.SetMode(platform::kUnitPixels);
  units.SetMode(platform::kUnitUser);
  EXPECT_DOUBLE_EQ(units.ConvertX(1, platform::kUnitUser, platform::kUnitPixels), 1);
  EXPECT_DOUBLE_EQ(units.ConvertY(1, platform::kUnitUser, platform::kUnitPixels), 1);
}

TEST(PageUnits, RefusesScalesThatDivideNothingAndKeepsTheScaleInUse) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const double size : {0.0, -0.0, nan, inf, -inf}) {
    SCOPED_TRACE(size);
    PageUnits units(300, 600);
    units.SetMode(platform::kUnitInches);
    try {
      units.SetUserWidth(kPageWidthTwips, size, "the label");
      ADD_FAILURE() << "a width of " << size << " was taken";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), "cannot scale the label to " + std::to_string(size));
    }
    EXPECT_THROW(units.SetUserHeight(kPageHeightTwips, size, "the label"), Error);
    EXPECT_EQ(units.Mode(), platform::kUnitInches);
    EXPECT_DOUBLE_EQ(units.ExtentX(kPageWidthTwips), 10);
    EXPECT_DOUBLE_EQ(units.ExtentY(kPageHeightTwips), 5);
  }
}

TEST(PageUnits, TheCurrentPositionStaysOnThePageWhenTheScaleChanges) {
  PageUnits units(300, 600);
  units.SetMode(platform::kUnitInches);
  units.SetCurrentX(2);
  units.SetCurrentY(1);
  units.SetMode(platform::kUnitPixels);
  EXPECT_DOUBLE_EQ(units.CurrentX(), 600);
  EXPECT_DOUBLE_EQ(units.CurrentY(), 600);
  EXPECT_DOUBLE_EQ(units.PositionDeviceX(), 600);
  EXPECT_DOUBLE_EQ(units.PositionDeviceY(), 600);

  units.AdvanceX(150); // half an inch across
  units.SetMode(platform::kUnitInches);
  EXPECT_DOUBLE_EQ(units.CurrentX(), 2.5);
  EXPECT_DOUBLE_EQ(units.CurrentY(), 1);

  units.ReturnHome();
  EXPECT_EQ(units.CurrentX(), 0);
  EXPECT_EQ(units.CurrentY(), 0);
}

} // namespace
} // namespace quorvel
