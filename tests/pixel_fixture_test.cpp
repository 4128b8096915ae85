// The pictures against the recorded fixture (tests/tools/record_pixels.cpp): work on the drawing
// or the picture files keeps every decoded pixel.
#include "support/pixel_cases.h"

#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

namespace quorvel::testing {
namespace {

// The faces the fixtures were drawn with. Without one, fontconfig substitutes another face (or
// synthesises a slant) and every case drawn with it differs; saying which package is missing
// beats twenty hash mismatches.
struct RecordedFace {
  // A fontconfig pattern, written as a name with optional style.
  const char* request;
  // Compared without its folder, so the place where the font is installed does not matter.
  const char* file;
  const char* package;
};
constexpr RecordedFace kRecordedFaces[] = {
    {"Arial", "LiberationSans-Regular.ttf", "fonts-liberation2"},
    {"Liberation Serif:bold", "LiberationSerif-Bold.ttf", "fonts-liberation2"},
    {"DejaVu Sans:italic", "DejaVuSans-Oblique.ttf", "fonts-dejavu-extra"},
};

// Returns one line for each face that resolves to another file, or an empty string when the
// recorded ones are all in place.
std::string MissingFaces() {
  std::string missing;
  for (const RecordedFace& face : kRecordedFaces) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(face.request));
    // FcFontMatch expects a pattern that has been through both substitutions, first the
    // configuration's rules and then the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    std::string given = "nothing";
    // The string belongs to match, so it is copied into given before match is destroyed. Without a
    // match or a file name, given stays "nothing" and the face is reported.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
      given = reinterpret_cast<const char*>(file);
    if (std::filesystem::path(given).filename() != face.file)
      missing += std::string("fontconfig gives ") + given + " for \"" + face.request +
                 "\"; the fixtures were drawn with " + face.file + " (Debian package " + face.package + ")\n";
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  return missing;
}

// Uses EXPECT because an ASSERT cannot return from a function with a result. A file that does not
// open fails the test, but parsing still goes ahead.
std::vector<PixelCase> Recorded(const char* file) {
  std::ifstream in(std::filesystem::path(QUORVEL_FIXTURES) / file);
  EXPECT_TRUE(in) << file;
  return ParsePixelCases({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

// Pairs cases by position, so both lists must be in the same order. The size check comes first and
// keeps recorded[i] in range. It leaves only this function, so a caller still reaches its own
// cleanup.
void ExpectSame(const std::vector<PixelCase>& recorded, const std::vector<PixelCase>& drawn) {
  ASSERT_EQ(recorded.size(), drawn.size());
  // Counts differing cases only, as the comparison is evaluated first. After 20 reports the rest
  // stay silent, by which time the test has already failed.
  int shown = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i)
    if (recorded[i] != drawn[i] && shown++ < 20)
      ADD_FAILURE() << "recorded " << FormatPixelCases({recorded[i]}) << "drawn    "
                    << FormatPixelCases({drawn[i]});
}

TEST(PixelFixture, ScreenPicturesKeepTheirPixels) {
  if (const std::string missing = MissingFaces(); !missing.empty()) FAIL() << missing;
  ExpectSame(Recorded("screen_pixels.txt"), ScreenPixelCases());
}

TEST(PixelFixture, PrintedPngPagesKeepTheirPixels) {
  if (const std::string missing = MissingFaces(); !missing.empty()) FAIL() << missing;
  // The process id keeps test processes that run at the same time out of each other's pages.
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("pixel-pages-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  ExpectSame(Recorded("page_pixels.txt"), PagePixelCases(folder));
  std::filesystem::remove_all(folder);
}

TEST(PixelFixture, HashSeesOnePixelAndTheShape) {
  platform::Image image{2, 3, std::vector<std::uint32_t>(6, 0xFFFFFF)};
  const std::uint64_t white = HashPixels(image);
  // Changes the lowest bit of the last pixel, the smallest difference at the far end of the data.
  image.pixels[5] = 0xFFFFFE;
  EXPECT_NE(HashPixels(image), white);
  // The same six white pixels as 3 by 2 instead of 2 by 3, so only the dimensions can change the
  // hash.
  EXPECT_NE(HashPixels({3, 2, std::vector<std::uint32_t>(6, 0xFFFFFF)}), white);
}

} // namespace
} // namespace quorvel::testing
