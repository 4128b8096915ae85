// Reading the headless host's log in tests.
#pragma once

#include "headless/memory_host.h"

#include <string>
#include <vector>

namespace quorvel::testing {

// The host log without resize notifications, cleared afterwards.
inline std::vector<std::string> TakeLog(platform::MemoryHost& host) {
  std::vector<std::string> entries;
  for (auto& entry : host.log)
    if (entry != "Resize") entries.push_back(entry);
  host.log.clear();
  return entries;
}

} // namespace quorvel::testing
