// EAN/UPC module strings built straight from the standard's symbol character tables
// (ISO/IEC 15420), for rendering tests that must not depend on the encoders.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::testing {

// 13 digits, check digit included: 95 modules.
std::u16string Ean13Modules(std::string_view digits);
// 8 digits: 67 modules.
std::u16string Ean8Modules(std::string_view digits);
// 12 digits: 95 modules (an EAN-13 with a leading 0).
std::u16string UpcAModules(std::string_view digits);
// The 8 digits of a UPC-E number (number system 0 or 1, six digits, check digit): 51 modules.
std::u16string UpcEModules(std::string_view digits);
// A two- or five-digit add-on, with its own guard.
std::u16string AddOnModules(std::string_view digits);

} // namespace quorvel::testing
