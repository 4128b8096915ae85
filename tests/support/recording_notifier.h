// Logs every property-change notification an encoder sends.
#pragma once

#include "core/text.h"
#include "platform/host.h"

#include <string>
#include <vector>

namespace quorvel::testing {

class RecordingNotifier : public platform::PropertyNotifier {
public:
  void PropertyChanged(std::u16string_view key) override { keys.push_back(platform::ToUtf8(key)); }
  std::vector<std::string> keys;
};

} // namespace quorvel::testing
