// What a control surface drew since it was last cleared, in its device pixels: the source of the
// vector pictures, which draw the same boxes and set the same text as text.
#pragma once

#include "core/constants.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::platform {

struct DrawnBox {
  int left, top, right, bottom; // whole pixels, both ends included
  Colour colour;
};

struct DrawnText {
  std::u16string text;
  std::u16string family;
  std::int32_t weight = 400;
  bool italic = false;
  double em_pixels = 0;
  std::int32_t escapement = 0;  // tenths of a degree, counter-clockwise
  int pixel_x = 0, pixel_y = 0; // the pixel the text cell's top-left is anchored to
  double ascent = 0;            // whole pixels from the cell's top to the baseline
  Colour colour = 0;
};

class DrawingObserver {
public:
  virtual ~DrawingObserver() = default;
  virtual void Cleared(int width, int height, Colour back_colour) = 0;
  virtual void Resized(int width, int height) = 0;
  virtual void Filled(const DrawnBox& box) = 0;
  virtual void Printed(const DrawnText& text) = 0;
  // After each resize: why the picture asked for cannot be held, or empty when it can.
  virtual void Oversized(const std::string& why) { (void)why; }
};

// Keeps the drawing in order; a clear starts it anew.
class DrawingRecord : public DrawingObserver {
public:
  struct Item {
    bool is_text;
    DrawnBox box;
    DrawnText text;
  };

  void Cleared(int width, int height, Colour back_colour) override {
    items_.clear();
    width_ = width, height_ = height, back_colour_ = back_colour;
  }
  void Resized(int width, int height) override { width_ = width, height_ = height; }
  void Filled(const DrawnBox& box) override { items_.push_back({false, box, {}}); }
  void Printed(const DrawnText& text) override { items_.push_back({true, {}, text}); }
  void Oversized(const std::string& why) override { oversized_ = why; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  Colour BackColour() const { return back_colour_; }
  const std::vector<Item>& Items() const { return items_; }
  // Why the surface could not hold the picture it was asked for (its pictures are refused too);
  // empty when it could.
  const std::string& OversizedReason() const { return oversized_; }

private:
  int width_ = 0, height_ = 0;
  Colour back_colour_ = 0xFFFFFF;
  std::vector<Item> items_;
  std::string oversized_;
};

} // namespace quorvel::platform
