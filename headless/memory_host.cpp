/*
 * Plays the host for a control in memory, recording its notifications and events. Each extent
 * setter stores the new size and ends in ExtentChanged, which resizes the control's surface first
 * and then calls the attached control. The constructor sizes the surface only, as no control is
 * attached yet.
 */
#include "headless/memory_host.h"

#include "core/text.h"

namespace quorvel::platform {

MemoryHost::MemoryHost(std::unique_ptr<WindowSurface> control_surface,
                       std::unique_ptr<WindowSurface> measuring_box, std::unique_ptr<Clipboard> clipboard,
                       MemoryHostOptions options)
    : control_surface_(std::move(control_surface)), measuring_box_(std::move(measuring_box)),
      clipboard_(std::move(clipboard)), options_(options), width_(options.width), height_(options.height) {
  control_surface_->SetExtent(width_, height_);
}

// make_entry is called only when the log is kept, so no string is built otherwise. At 4096 entries
// the oldest 2048 go first, leaving 2049 after the new one.
template <typename MakeEntry> void MemoryHost::Note(MakeEntry make_entry) {
  if (!options_.keep_log) return;
  if (log.size() >= kLogLimit) log.erase(log.begin(), log.begin() + kLogLimit / 2);
  log.push_back(make_entry());
}

void MemoryHost::PropertyChanged(std::u16string_view key) {
  Note([&] { return "PropertyChanged " + ToUtf8(key); });
}

bool MemoryHost::CanPropertyChange(std::u16string_view key) {
  Note([&] { return "CanPropertyChange " + ToUtf8(key); });
  return allow_changes;
}

void MemoryHost::RaiseEvent(const Event& event) {
  Note([&] { return std::string("Event ") + EventName(event); });
  if (events.size() >= kLogLimit) events.erase(events.begin(), events.begin() + kLogLimit / 2);
  events.push_back(event);
  // Last, so the event is already recorded when the handler calls back into the control.
  if (on_event) on_event(event);
}

void MemoryHost::SetWidth(float twips) {
  width_ = twips;
  ExtentChanged();
}

void MemoryHost::SetHeight(float twips) {
  height_ = twips;
  ExtentChanged();
}

void MemoryHost::ResizeControl(float width_twips, float height_twips) {
  width_ = width_twips;
  height_ = height_twips;
  ExtentChanged();
}

void MemoryHost::Refresh() {
  Note([] { return std::string("Refresh"); });
  ++refresh_count;
  control_surface_->Refresh();
}

void MemoryHost::ExtentChanged() {
  control_surface_->SetExtent(width_, height_);
  Note([] { return std::string("Resize"); });
  if (control_) control_->Resize();
}

} // namespace quorvel::platform
