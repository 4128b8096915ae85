// Controls on threads of their own, as a batch runs them, share faces, kept font answers and
// remembered digit fits: they draw what one control alone draws.
#include "support/cairo_control.h"
#include "support/pixel_cases.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

std::vector<std::uint64_t> Draw(float twips_per_pixel, int round) {
  testing::CairoControl rig(twips_per_pixel);
  rig.control.SetDrawUpcEanStandard(round % 2 == 0);
  rig.control.SetIncludeText(qv_BcOutput);
  std::vector<std::uint64_t> hashes;
  for (int n = 0; n < 40; ++n) {
    const std::string digits = std::to_string(400638133393LL + 7919LL * n);
    rig.control.SetInputAndStyle(std::u16string(digits.begin(), digits.end()), n % 3 ? qv_EAN_13 : qv_UPC_A);
    const auto picture = rig.control.Picture();
    hashes.push_back(picture ? testing::HashPixels(*picture) : 0);
  }
  return hashes;
}

TEST(ConcurrentBuilds, ThreadsDrawWhatOneControlDraws) {
  // Resolutions the other tests have not met, so that the threads are the first to fit them.
  const float resolutions[] = {11.0f, 13.0f, 17.0f, 19.0f};
  std::vector<std::vector<std::uint64_t>> together(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] { together[t] = Draw(resolutions[t % 4], t / 4); });
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < 8; ++t)
    EXPECT_EQ(together[t], Draw(resolutions[t % 4], t / 4)) << "thread " << t;
}

} // namespace
} // namespace quorvel
