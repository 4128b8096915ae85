// UTF-16 inside, UTF-8 at the edges.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::platform {

// Invalid sequences become U+FFFD rather than failing: text is data, not a fault.
std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
// Whether the bytes are UTF-8 throughout: what FromUtf8 takes without a replacement.
bool IsUtf8(std::string_view bytes);

} // namespace quorvel::platform
