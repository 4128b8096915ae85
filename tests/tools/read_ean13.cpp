// Prints what the independent reader finds in an EAN-13 picture (a PNG file), for the scripts
// that check pictures made outside the test program; exit 1 when it finds nothing.
#include "headless/png.h"
#include "support/reader.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_ean13 PICTURE.png\n");
    return 2;
  }
  try {
    const auto reading =
        quorvel::testing::Read(quorvel::platform::ReadPng(argv[1]), quorvel::testing::Symbology::Ean13);
    if (!reading.found) return 1;
    std::puts(reading.text.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "read_ean13: %s\n", e.what());
    return 2;
  }
}
