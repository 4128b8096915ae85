/*
 * Turns an event into its name through the variant's alternative index.
 */
#include "platform/events.h"

#include <iterator>

namespace quorvel::platform {

const char* EventName(const Event& event) {
  // Entries must follow the alternative order of Event; the static_assert below checks only their
  // number.
  static constexpr const char* kNames[] = {
      "BarcodeStyleChange", "BarcodeInputChange", "AutoSizeChange", "InvalidInput", "Click",
      "DblClick",           "MouseDown",          "MouseMove",      "MouseUp"};
  static_assert(std::size(kNames) == std::variant_size_v<Event>);
  return kNames[event.index()];
}

} // namespace quorvel::platform
