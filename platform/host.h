// What the control needs of the component host it runs in.
#pragma once

#include <cstdint>
#include <quorvel/core/export.h>
#include <quorvel/platform/events.h>
#include <quorvel/platform/store.h>
#include <string_view>

namespace quorvel::platform {

class Surface;
class Clipboard;

// The part of the host an encoder may touch.
class QUORVEL_EXPORT PropertyNotifier {
public:
  virtual ~PropertyNotifier() = default;
  // After a persisted value changed; the host matches keys to names without regard to case.
  virtual void PropertyChanged(std::u16string_view key) = 0;
};

class QUORVEL_EXPORT ControlHost : public PropertyNotifier {
public:
  virtual bool CanPropertyChange(std::u16string_view key) = 0;
  // Handlers run before the call returns.
  virtual void RaiseEvent(const Event& event) = 0;

  // The control's outer extent in twips; a write may deliver the resize notification first.
  virtual float Width() const = 0;
  virtual float Height() const = 0;
  virtual void SetWidth(float twips) = 0;
  virtual void SetHeight(float twips) = 0;

  virtual void Refresh() = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual float ScreenTwipsPerPixelX() const = 0;
  virtual float ScreenTwipsPerPixelY() const = 0;

  // The control's persistent surface: back colour, fore colour and font live on it.
  virtual Surface& ControlSurface() = 0;
  // The hidden picture box used to measure text ink.
  virtual Surface& MeasuringBox() = 0;
  virtual Clipboard& SystemClipboard() = 0;
};

// The host's notifications to the control it holds.
class QUORVEL_EXPORT HostedControl {
public:
  virtual ~HostedControl() = default;
  virtual void Initialize() = 0;
  virtual void InitProperties() = 0;
  virtual void ReadProperties(PropertyStore& store) = 0;
  virtual void WriteProperties(PropertyStore& store) = 0;
  virtual void Show() = 0;
  virtual void Resize() = 0;
  virtual void Paint() = 0;
  virtual void HostClick() = 0;
  virtual void HostDblClick() = 0;
  virtual void HostMouseDown(std::int16_t button, std::int16_t shift, float x, float y) = 0;
  virtual void HostMouseMove(std::int16_t button, std::int16_t shift, float x, float y) = 0;
  virtual void HostMouseUp(std::int16_t button, std::int16_t shift, float x, float y) = 0;
};

} // namespace quorvel::platform
