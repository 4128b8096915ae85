// A small decoder of ZPL II labels, apart from the command's writer: a label of one graphic field
// turned back into a picture.
#pragma once

#include "platform/image.h"

#include <optional>
#include <string>

namespace quorvel::testing {

struct Zpl {
  int width = 0, height = 0; // ^PW and ^LL
  platform::Image picture;   // of the ^GFA field at ^FO0,0
};

// A label of one uncompressed ^GFA field at ^FO0,0 as a picture: a set bit is a black dot, the
// leftmost dot of a byte its high bit. Anything else in the field fails the decoding.
std::optional<Zpl> DecodeZpl(const std::string& text);

} // namespace quorvel::testing
