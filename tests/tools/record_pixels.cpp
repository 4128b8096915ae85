// Records the pixel fixture that pixel_fixture_test compares against:
//   build/tests/quorvel_record_pixels tests/fixtures
// Run it only where the pictures are meant to change, and say why in the commit.
#include "support/pixel_cases.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FIXTURE-FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::filesystem::path pages = std::filesystem::temp_directory_path() / "quorvel-record-pages";
  std::filesystem::create_directories(pages);
  std::ofstream(folder / "screen_pixels.txt")
      << quorvel::testing::FormatPixelCases(quorvel::testing::ScreenPixelCases());
  std::ofstream(folder / "page_pixels.txt")
      << quorvel::testing::FormatPixelCases(quorvel::testing::PagePixelCases(pages));
  std::filesystem::remove_all(pages);
  return 0;
}
