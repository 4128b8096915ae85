// Memory about to be written whole, mapped in one call instead of a page fault for each page as
// it is first written.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quorvel::platform {

// Fewer pages than this are left to come as they are written.
constexpr std::size_t kPrefaultLeast = std::size_t{16} << 10;

// The whole pages within [start, start + bytes). Where the system cannot (Linux before 5.14,
// other systems), they come as they are written.
inline void PrefaultForWriting(void* start, std::size_t bytes) {
#ifdef __linux__
#ifdef MADV_POPULATE_WRITE
  constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
  constexpr int kPopulateWrite = 23; // Linux 5.14's, where the C library does not name it yet
#endif
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  if (bytes < kPrefaultLeast || page == 0 || (page & (page - 1)) != 0) return;
  const auto first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(page - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, kPopulateWrite);
#else
  (void)start, (void)bytes;
#endif
}

} // namespace quorvel::platform
