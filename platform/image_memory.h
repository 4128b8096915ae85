// Picture memory kept per thread between pictures, inside the library.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvel::platform {

// The memory of the thread's last picture let go, for its next: a loop of new pictures then reuses
// it instead of growing and trimming the heap for each. Empty when there is none.
std::vector<std::uint32_t> TakeImageMemory();
// Keeps a picture's memory for the thread's next (up to 16 MB, the larger of two).
void KeepImageMemory(std::vector<std::uint32_t>&& pixels);

} // namespace quorvel::platform
