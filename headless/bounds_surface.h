// A printer object in front of the real one that also keeps the extent of what is drawn, in
// millimetres from the page's corner; told to, it only measures and draws nothing. The command
// places labels with it, and every door that prints checks with it that a symbol lies on the page.
#pragma once

#include "headless/printer_surface.h"
#include "platform/surface.h"

#include <limits>
#include <map>
#include <memory>

namespace quorvel {

// The limits of a print, the same for the command and the library: a page larger than this is a
// typo, not a job; a module or bar height above these prints nothing any reader takes.
constexpr double kLargestPageMm = 2000;
constexpr double kSmallestPageMm = 1;
constexpr double kLargestModuleMm = 100;
constexpr double kLargestBarHeightMm = 2000;

struct Extent {
  double left = std::numeric_limits<double>::infinity(), top = left;
  double right = -std::numeric_limits<double>::infinity(), bottom = right;

  bool Empty() const { return !(left <= right && top <= bottom); }
  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
  void Add(double x, double y);
};

class BoundsSurface : public platform::Surface {
public:
  explicit BoundsSurface(std::shared_ptr<platform::Surface> printer) : printer_(std::move(printer)) {}

  // Starts a new extent; with drawing false nothing reaches the printer until the next call.
  void Begin(bool drawing);
  const Extent& Drawn() const { return extent_; }
  // Every bar printed this many device pixels narrower, its far edge drawn back, as ink spreads
  // on the printer; a bar drawn a module at a time is one bar. The extent stays the whole bars'.
  void SetBarReduction(int dots);
  // Draws the bar held back for the next module; due before the printer finishes.
  void Flush();

  void Clear() override;
  void FillBox(double x1, double y1, double x2, double y2, Colour colour) override;
  void Line(double x1, double y1, double x2, double y2, Colour colour) override;
  double TextWidth(std::u16string_view text) override { return printer_->TextWidth(text); }
  double TextHeight(std::u16string_view text) override { return printer_->TextHeight(text); }
  // It measures as its printer does, so the control's remembered measurements hold for both.
  std::string TextMeasureKey() const override { return printer_->TextMeasureKey(); }
  std::string KeptMeasureKey() override { return printer_->KeptMeasureKey(); }
  std::optional<float> FindKeptMeasure(const std::string& key) override {
    return printer_->FindKeptMeasure(key);
  }
  void KeepMeasure(const std::string& key, float value) override { printer_->KeepMeasure(key, value); }
  double CurrentX() const override { return drawing_ ? printer_->CurrentX() : x_; }
  double CurrentY() const override { return drawing_ ? printer_->CurrentY() : y_; }
  void SetCurrentX(double x) override;
  void SetCurrentY(double y) override;
  void Print(std::u16string_view text) override;
  platform::FontRef GetFont() const override { return printer_->GetFont(); }
  void SetFont(platform::FontRef font) override { printer_->SetFont(std::move(font)); }
  std::int32_t ScaleMode() const override { return printer_->ScaleMode(); }
  void SetScaleMode(std::int32_t unit) override {
    Flush();
    printer_->SetScaleMode(unit);
  }
  double ScaleWidth() const override { return printer_->ScaleWidth(); }
  double ScaleHeight() const override { return printer_->ScaleHeight(); }
  void SetScaleWidth(double width) override {
    Flush();
    printer_->SetScaleWidth(width);
  }
  void SetScaleHeight(double height) override {
    Flush();
    printer_->SetScaleHeight(height);
  }
  double ScaleX(double value, std::int32_t from, std::int32_t to) const override {
    return printer_->ScaleX(value, from, to);
  }
  double ScaleY(double value, std::int32_t from, std::int32_t to) const override {
    return printer_->ScaleY(value, from, to);
  }
  Colour BackColor() const override { return printer_->BackColor(); }
  void SetBackColor(Colour colour) override { printer_->SetBackColor(colour); }
  Colour ForeColor() const override { return printer_->ForeColor(); }
  void SetForeColor(Colour colour) override { printer_->SetForeColor(colour); }
  Colour Point(double x, double y) const override { return printer_->Point(x, y); }
  platform::Image GetImage() const override { return printer_->GetImage(); }
  void Refresh() override {
    if (drawing_) printer_->Refresh();
  }
  platform::FontHandle CreateFontIndirect(const platform::LogFont& font) override;
  platform::FontHandle SelectObject(platform::FontHandle font) override;
  void DeleteObject(platform::FontHandle font) override;

private:
  void AddPoint(double x, double y);
  void Hold(double x1, double y1, double x2, double y2, Colour colour);

  // A bar not drawn yet: the next module may lengthen it across (1) or down (2).
  struct HeldBar {
    bool any = false;
    int run = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Colour colour = 0;
  };

  std::shared_ptr<platform::Surface> printer_;
  bool drawing_ = true;
  Extent extent_;
  double x_ = 0, y_ = 0; // the current position while measuring
  std::map<platform::FontHandle, std::int32_t> escapements_;
  platform::FontHandle selected_ = 0;
  int reduction_ = 0;
  HeldBar held_;
};

// What was printed lies wholly on the page, else a quorvel::Error with both extents.
void CheckOnPage(const Extent& printed, const platform::PageSetup& page);

} // namespace quorvel
