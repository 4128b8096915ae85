// A fuzz run keeps fontconfig's answers in a scratch folder of its own: the font names it makes
// up would crowd the user's answers out of their small file.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace quorvel::fuzz {

inline char cache_folder[] = "/tmp/quorvel-fuzz-cache-XXXXXX";

inline const bool kOwnCache = [] {
  if (!::mkdtemp(cache_folder) || ::setenv("XDG_CACHE_HOME", cache_folder, 1) != 0) std::abort();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(cache_folder, ignored);
  });
  return true;
}();

} // namespace quorvel::fuzz
