// A host of its own around the control, linked with the control's library alone: a host that
// brings its own surfaces needs no graphics library of ours. Prints the control's output for an
// EAN-13 input, or why it failed.
#include "control/barcode.h"
#include "platform/clipboard.h"
#include "support/recording_surface.h"

#include <cstdio>
#include <string>

namespace {

using namespace quorvel;

class NoClipboard : public platform::Clipboard {
public:
  void Clear() override {}
  void SetData(const platform::Image&, std::int32_t) override {}
};

class OwnHost : public platform::ControlHost {
public:
  void PropertyChanged(std::u16string_view) override {}
  bool CanPropertyChange(std::u16string_view) override { return true; }
  void RaiseEvent(const platform::Event&) override {}
  float Width() const override { return width_; }
  float Height() const override { return height_; }
  void SetWidth(float twips) override { width_ = twips; }
  void SetHeight(float twips) override { height_ = twips; }
  void Refresh() override {}
  bool Enabled() const override { return true; }
  void SetEnabled(bool) override {}
  float ScreenTwipsPerPixelX() const override { return 15; }
  float ScreenTwipsPerPixelY() const override { return 15; }
  platform::Surface& ControlSurface() override { return surface_; }
  platform::Surface& MeasuringBox() override { return measuring_; }
  platform::Clipboard& SystemClipboard() override { return clipboard_; }

private:
  float width_ = 3000, height_ = 1500;
  testing::RecordingSurface surface_, measuring_;
  NoClipboard clipboard_;
};

} // namespace

int main() {
  OwnHost host;
  BarCode control(host);
  control.Initialize();
  control.InitProperties();
  control.Show();
  control.SetInputAndStyle(u"400638133393", qv_EAN_13);
  if (!control.ValidInput()) {
    std::puts("rejected");
    return 1;
  }
  std::string output(control.BarCodeOutput().begin(), control.BarCodeOutput().end());
  std::printf("%s\n", output.c_str());
  return output == "4006381333931" ? 0 : 1;
}
