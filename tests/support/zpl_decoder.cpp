/*
 * Reads a label's text back into pixels: first the label size, then the header of the graphic
 * field, then its hex digits up to the field's end. The header's byte counts are checked against
 * each other and against the number of digits before the picture is built, so a picture that is
 * returned has complete rows.
 */
#include "support/zpl_decoder.h"

#include <cctype>
#include <sstream>

namespace quorvel::testing {

namespace {

std::optional<int> NumberAfter(const std::string& text, const std::string& command) {
  const std::size_t at = text.find(command);
  if (at == std::string::npos) return std::nullopt;
  // std::stoi stops at the first character that is not a digit, so the next command may follow
  // directly.
  return std::stoi(text.substr(at + command.size()));
}

} // namespace

std::optional<Zpl> DecodeZpl(const std::string& text) {
  if (text.rfind("^XA", 0) != 0 || text.find("^XZ") == std::string::npos) return std::nullopt;
  const auto width = NumberAfter(text, "^PW"), height = NumberAfter(text, "^LL");
  const std::size_t field = text.find("^FO0,0^GFA,");
  if (!width || !height || field == std::string::npos) return std::nullopt;
  // 11 is the length of "^FO0,0^GFA,".
  std::istringstream head(text.substr(field + 11));
  long total = 0, again = 0, row_bytes = 0;
  char comma1 = 0, comma2 = 0, comma3 = 0;
  head >> total >> comma1 >> again >> comma2 >> row_bytes >> comma3;
  if (!head || comma1 != ',' || comma2 != ',' || comma3 != ',' || total != again || row_bytes <= 0 ||
      total % row_bytes != 0)
    return std::nullopt;
  // The data begins after the third comma of the header; the check above has made sure that there
  // are three.
  const std::size_t data = text.find(',', text.find(',', text.find(',', field + 11) + 1) + 1) + 1;
  const std::size_t end = text.find("^FS", data);
  if (end == std::string::npos) return std::nullopt;
  std::vector<int> nibbles;
  for (std::size_t i = data; i < end; ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    nibbles.push_back(std::stoi(std::string(1, c), nullptr, 16));
  }
  // Two hex digits make a byte.
  if (static_cast<long>(nibbles.size()) != 2 * total) return std::nullopt;
  // The picture is whole bytes wide, so it can be wider than the label: 6 bytes in rows of 2 give
  // 16 by 3 dots.
  Zpl zpl{*width, *height, {static_cast<int>(row_bytes * 8), static_cast<int>(total / row_bytes), {}}};
  for (std::size_t byte = 0; byte < nibbles.size() / 2; ++byte) {
    const int bits = nibbles[2 * byte] << 4 | nibbles[2 * byte + 1];
    for (int bit = 0; bit < 8; ++bit)
      zpl.picture.pixels.push_back(bits & (0x80 >> bit) ? 0x000000u : 0xFFFFFFu);
  }
  return zpl;
}

} // namespace quorvel::testing
