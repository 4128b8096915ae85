// GS1 element strings: an application identifier (AI) and its data, checked against the table of
// AIs, read from the bracketed form people write ("(01)09501101530003(10)AB-123") and from the
// form a UCC/EAN-128 symbol holds, where the GS character (29) stands for the FNC1 separator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The GS character, which readers transmit for an FNC1 separator.
constexpr char16_t kGroupSeparator = 29;

struct Gs1Element {
  std::string ai;   // "01"
  std::string data; // "09501101530003"
};

struct Gs1Reading {
  std::vector<Gs1Element> elements;
  std::string refusal; // which element string fails and why; empty when all are good
};

// "(01)09501101530003(17)140704(10)AB-123"; "\(" is a parenthesis of the data.
Gs1Reading ReadBracketedGs1(std::string_view text);
// The symbol's form: the element strings in their order, a GS after each one whose AI has no
// predefined length unless it is the last.
std::u16string Gs1SymbolData(const std::vector<Gs1Element>& elements);
// The symbol's form read back; the same checks.
Gs1Reading ReadGs1SymbolData(std::u16string_view data);
// "(01)09501101530003(10)AB-123", for the human-readable line.
std::u16string BracketedGs1(const std::vector<Gs1Element>& elements);

} // namespace quorvel
