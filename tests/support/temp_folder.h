// A folder of its own under the system's temporary folder, removed with all it holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace quorvel::testing {

struct TempFolder {
  TempFolder() {
    path = std::filesystem::temp_directory_path() / ("quorvel-test-" + std::to_string(::getpid()) + "-" +
                                                     std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(path);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // The names in the folder.
  std::vector<std::filesystem::path> Entries() const {
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(path))
      entries.push_back(entry.path().filename());
    return entries;
  }
  std::filesystem::path path;
};

} // namespace quorvel::testing
