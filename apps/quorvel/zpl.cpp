/*
 * Writes a raster page as one ZPL II label: a header with the page's size in dots, then the pixels
 * as hexadecimal text, one bit a dot. IsZplPath tells from a file's extension whether this format
 * is wanted.
 */
#include "apps/quorvel/zpl.h"

#include <algorithm>
#include <cctype>

namespace quorvel::apps {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool Printed(std::uint32_t pixel) {
  const auto r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  // The mean of the three channels must be below 128: 0x7F7F7F sums to 381 and prints, 0x808080
  // sums to 384 and does not.
  return r + g + b < 3 * 128;
}

} // namespace

bool IsZplPath(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".zpl";
}

std::string ZplLabel(const platform::Image& page) {
  // Rounded up to whole bytes, so 203 dots take 26 bytes and the last five bits stay zero.
  const int row_bytes = (page.width + 7) / 8;
  const std::size_t total = static_cast<std::size_t>(row_bytes) * static_cast<std::size_t>(page.height);
  std::string label = "^XA\n^PW" + std::to_string(page.width) + "\n^LL" + std::to_string(page.height) +
                      "\n^FO0,0^GFA," + std::to_string(total) + "," + std::to_string(total) + "," +
                      std::to_string(row_bytes) + ",";
  label.reserve(label.size() + 2 * total + 16);
  // One line of hex a row of dots, the leftmost dot in the high bit.
  for (int y = 0; y < page.height; ++y) {
    label += '\n';
    for (int byte = 0; byte < row_bytes; ++byte) {
      unsigned bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = byte * 8 + bit;
        if (x < page.width && Printed(page.At(x, y))) bits |= 0x80u >> bit;
      }
      label += kHexDigits[bits >> 4];
      label += kHexDigits[bits & 0xF];
    }
  }
  label += "^FS\n^XZ\n";
  return label;
}

} // namespace quorvel::apps
