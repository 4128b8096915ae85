// The units of a printer object's page: its scale mode, the user unit of SetScaleWidth and
// SetScaleHeight, and the current position. Inline, so that printer objects outside the library
// (the Qt one) share it too.
#pragma once

#include "core/units.h"
#include "platform/error.h"
#include "platform/surface.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace quorvel::platform {

// Twips in one unit of the code on a surface of this pixel and user unit; every surface's scale
// rests on it. An Error for a code the surface does not know.
inline double TwipsPerUnit(std::int32_t unit, double twips_per_pixel, double twips_per_user_unit) {
  if (unit == kUnitUser) return twips_per_user_unit;
  if (unit == kUnitPixels) return twips_per_pixel;
  return TwipsPerRealUnit(unit);
}

class PageUnits {
public:
  // Device pixels per inch across and down the page.
  PageUnits(double dots_per_inch_x, double dots_per_inch_y)
      : dots_per_inch_x_(dots_per_inch_x), dots_per_inch_y_(dots_per_inch_y) {}

  std::int32_t Mode() const { return mode_; }
  // Going to the user unit keeps the size of the unit in use; a code the printer does not know is
  // an Error.
  void SetMode(std::int32_t unit) {
    if (unit == kUnitUser) {
      user_twips_x_ = TwipsPerX(mode_);
      user_twips_y_ = TwipsPerY(mode_);
    } else {
      TwipsPerX(unit); // refuses a code the printer does not know
    }
    mode_ = unit;
  }

  // Twips in one unit of the code; an Error for a code the printer does not know.
  double TwipsPerX(std::int32_t unit) const {
    return TwipsPerUnit(unit, kTwipsPerInch / dots_per_inch_x_, user_twips_x_);
  }
  double TwipsPerY(std::int32_t unit) const {
    return TwipsPerUnit(unit, kTwipsPerInch / dots_per_inch_y_, user_twips_y_);
  }

  // From the unit in use to device pixels and back.
  double DeviceX(double x) const { return x * TwipsPerX(mode_) * dots_per_inch_x_ / kTwipsPerInch; }
  double DeviceY(double y) const { return y * TwipsPerY(mode_) * dots_per_inch_y_ / kTwipsPerInch; }
  double UnitsX(double device) const { return device * kTwipsPerInch / dots_per_inch_x_ / TwipsPerX(mode_); }
  double UnitsY(double device) const { return device * kTwipsPerInch / dots_per_inch_y_ / TwipsPerY(mode_); }

  // A length from one unit code to another, as ScaleX and ScaleY give it.
  double ConvertX(double value, std::int32_t from_unit, std::int32_t to_unit) const {
    return value * TwipsPerX(from_unit) / TwipsPerX(to_unit);
  }
  double ConvertY(double value, std::int32_t from_unit, std::int32_t to_unit) const {
    return value * TwipsPerY(from_unit) / TwipsPerY(to_unit);
  }

  // The page's extent in the unit in use, from its extent in twips.
  double ExtentX(double page_twips) const { return page_twips / TwipsPerX(mode_); }
  double ExtentY(double page_twips) const { return page_twips / TwipsPerY(mode_); }
  // Goes to the user unit that makes the page this many units wide (or high). A size of zero,
  // infinite or NaN is an Error that says "cannot scale <page> to ...".
  void SetUserWidth(double page_twips, double width, const std::string& page) {
    RequireScale(width, page);
    SetMode(kUnitUser);
    user_twips_x_ = page_twips / width;
  }
  void SetUserHeight(double page_twips, double height, const std::string& page) {
    RequireScale(height, page);
    SetMode(kUnitUser);
    user_twips_y_ = page_twips / height;
  }

  // The current position, in the unit in use. It is held in twips, so that it stays at its place
  // on the page when the scale changes.
  double CurrentX() const { return x_twips_ / TwipsPerX(mode_); }
  double CurrentY() const { return y_twips_ / TwipsPerY(mode_); }
  void SetCurrentX(double x) { x_twips_ = x * TwipsPerX(mode_); }
  void SetCurrentY(double y) { y_twips_ = y * TwipsPerY(mode_); }
  // The top-left corner, where a new or cleared page starts.
  void ReturnHome() { x_twips_ = y_twips_ = 0; }
  // The current position in device pixels.
  double PositionDeviceX() const { return x_twips_ * dots_per_inch_x_ / kTwipsPerInch; }
  double PositionDeviceY() const { return y_twips_ * dots_per_inch_y_ / kTwipsPerInch; }
  // Moves the current position on across the page, as printed text does, by device pixels.
  void AdvanceX(double device) { x_twips_ += device * kTwipsPerInch / dots_per_inch_x_; }

private:
  static void RequireScale(double size, const std::string& page) {
    if (!std::isfinite(size) || size == 0)
      throw Error("cannot scale " + page + " to " + std::to_string(size));
  }

  double dots_per_inch_x_, dots_per_inch_y_;
  std::int32_t mode_ = kUnitTwips;
  double user_twips_x_ = 1, user_twips_y_ = 1; // twips per user unit
  double x_twips_ = 0, y_twips_ = 0;
};

} // namespace quorvel::platform
