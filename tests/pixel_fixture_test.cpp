// The pictures against the recorded fixture (tests/tools/record_pixels.cpp): work on the drawing
// or the picture files keeps every decoded pixel.
#include "support/pixel_cases.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace quorvel::testing {
namespace {

std::vector<PixelCase> Recorded(const char* file) {
  std::ifstream in(std::filesystem::path(QUORVEL_FIXTURES) / file);
  EXPECT_TRUE(in) << file;
  return ParsePixelCases({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

void ExpectSame(const std::vector<PixelCase>& recorded, const std::vector<PixelCase>& drawn) {
  ASSERT_EQ(recorded.size(), drawn.size());
  int shown = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i)
    if (recorded[i] != drawn[i] && shown++ < 20)
      ADD_FAILURE() << "recorded " << FormatPixelCases({recorded[i]}) << "drawn    "
                    << FormatPixelCases({drawn[i]});
}

TEST(PixelFixture, ScreenPicturesKeepTheirPixels) {
  ExpectSame(Recorded("screen_pixels.txt"), ScreenPixelCases());
}

TEST(PixelFixture, PrintedPngPagesKeepTheirPixels) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) /
      ("pixel-pages-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(folder);
  ExpectSame(Recorded("page_pixels.txt"), PagePixelCases(folder));
  std::filesystem::remove_all(folder);
}

TEST(PixelFixture, HashSeesOnePixelAndTheShape) {
  platform::Image image{2, 3, std::vector<std::uint32_t>(6, 0xFFFFFF)};
  const std::uint64_t white = HashPixels(image);
  image.pixels[5] = 0xFFFFFE;
  EXPECT_NE(HashPixels(image), white);
  EXPECT_NE(HashPixels({3, 2, std::vector<std::uint32_t>(6, 0xFFFFFF)}), white);
}

} // namespace
} // namespace quorvel::testing
