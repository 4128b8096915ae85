// A headless component host: keeps the extent, the surfaces and a log of what the control told it.
#pragma once

#include "platform/clipboard.h"
#include "platform/host.h"
#include "platform/surface.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::platform {

struct MemoryHostOptions {
  float twips_per_pixel_x = 15;
  float twips_per_pixel_y = 15;
  float width = 4800; // the designed extent of a new control, in twips
  float height = 3600;
  // Whether log keeps what the control told the host; a host that never reads it saves a string a
  // notification.
  bool keep_log = true;
};

class MemoryHost : public ControlHost {
public:
  MemoryHost(std::unique_ptr<WindowSurface> control_surface, std::unique_ptr<WindowSurface> measuring_box,
             std::unique_ptr<Clipboard> clipboard, MemoryHostOptions options = {});

  // The control that receives resize notifications when the extent changes.
  void Attach(HostedControl* control) { control_ = control; }

  void PropertyChanged(std::u16string_view key) override;
  bool CanPropertyChange(std::u16string_view key) override;
  void RaiseEvent(const Event& event) override;
  float Width() const override { return width_; }
  float Height() const override { return height_; }
  void SetWidth(float twips) override;
  void SetHeight(float twips) override;
  void Refresh() override;
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  float ScreenTwipsPerPixelX() const override { return options_.twips_per_pixel_x; }
  float ScreenTwipsPerPixelY() const override { return options_.twips_per_pixel_y; }
  WindowSurface& ControlSurface() override { return *control_surface_; }
  WindowSurface& MeasuringBox() override { return *measuring_box_; }
  Clipboard& SystemClipboard() override { return *clipboard_; }

  // Sets both extents, then delivers one resize notification, as a host's own resize does.
  void ResizeControl(float width_twips, float height_twips);

  // The answer of CanPropertyChange.
  bool allow_changes = true;
  // Runs for every event, before RaiseEvent returns; may call back into the control.
  std::function<void(const Event&)> on_event;
  // "PropertyChanged X", "CanPropertyChange X", "Event X", "Refresh", "Resize", in order; the
  // newest kLogLimit at most of each (at least half of them after dropping the older), so that a
  // long-running host does not grow.
  static constexpr std::size_t kLogLimit = 4096;
  std::vector<std::string> log;
  std::vector<Event> events;
  int refresh_count = 0;

private:
  void ExtentChanged();
  template <typename MakeEntry> void Note(MakeEntry make_entry);

  std::unique_ptr<WindowSurface> control_surface_;
  std::unique_ptr<WindowSurface> measuring_box_;
  std::unique_ptr<Clipboard> clipboard_;
  MemoryHostOptions options_;
  HostedControl* control_ = nullptr;
  float width_;
  float height_;
  bool enabled_ = true;
};

} // namespace quorvel::platform
