/*
 * Turns the digits of a retail number into a string of '0' and '1', one character for each module,
 * with 1 for a bar. The public functions check the length, pick a number set for each drawn digit
 * from a parity table, and put the guard patterns around and between the seven-module codes. Check
 * digits are taken as given and not verified, so a caller must pass the right one. Wrong lengths
 * and characters that are not digits throw std::invalid_argument.
 */
#include "support/retail_modules.h"

#include <array>
#include <stdexcept>

namespace quorvel::testing {

namespace {

// ISO/IEC 15420, number sets A (odd parity), B (even parity) and C.
constexpr std::array<std::string_view, 10> kSetA = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                                    "0110001", "0101111", "0111011", "0110111", "0001011"};
// Each code is the set C code of the same digit read backwards: 1110010 becomes 0100111 for 0.
constexpr std::array<std::string_view, 10> kSetB = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                                    "0111001", "0000101", "0010001", "0001001", "0010111"};
// Each code is the set A code with bars and spaces swapped: 0001101 becomes 1110010 for 0.
constexpr std::array<std::string_view, 10> kSetC = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                                    "1001110", "1010000", "1000100", "1001000", "1110100"};
// Sets of the left half's six digits by the leading digit ("A" or "B").
constexpr std::array<std::string_view, 10> kLeadingParity = {
    "AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB", "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// UPC-E, number system 0, by check digit; number system 1 swaps the sets.
constexpr std::array<std::string_view, 10> kUpcEParity = {"BBBAAA", "BBABAA", "BBAABA", "BBAAAB", "BABBAA",
                                                          "BAABBA", "BAAABB", "BABABA", "BABAAB", "BAABAB"};
// Five-digit add-on sets by its check value.
constexpr std::array<std::string_view, 10> kAddOn5Parity = {"BBAAA", "BABAA", "BAABA", "BAAAB", "ABBAA",
                                                            "AABBA", "AAABB", "ABABA", "ABAAB", "AABAB"};

// Throws before a bad character can become an index outside the ten-entry tables.
int Digit(char c) {
  if (c < '0' || c > '9') throw std::invalid_argument("not a digit");
  return c - '0';
}

// A set letter other than 'A' or 'B' selects set C.
std::string_view Code(char set, char digit) {
  const int d = Digit(digit);
  return set == 'A' ? kSetA[d] : set == 'B' ? kSetB[d] : kSetC[d];
}

std::u16string Widen(const std::string& modules) {
  return {modules.begin(), modules.end()};
}

} // namespace

// The first digit has no code of its own; it shows only in the choice of sets for the next six. A
// leading 4 gives ABAABB. The sum is 3 + 42 + 5 + 42 + 3 = 95 modules.
std::u16string Ean13Modules(std::string_view digits) {
  if (digits.size() != 13) throw std::invalid_argument("EAN-13 needs 13 digits");
  std::string modules = "101";
  const std::string_view parity = kLeadingParity[Digit(digits[0])];
  for (int i = 0; i < 6; ++i)
    modules += Code(parity[i], digits[1 + i]);
  modules += "01010";
  for (int i = 7; i < 13; ++i)
    modules += Code('C', digits[i]);
  modules += "101";
  return Widen(modules);
}

// No digit is hidden in the parity here: the left four use set A and the right four set C, 3 + 28
// + 5 + 28 + 3 = 67 modules.
std::u16string Ean8Modules(std::string_view digits) {
  if (digits.size() != 8) throw std::invalid_argument("EAN-8 needs 8 digits");
  std::string modules = "101";
  for (int i = 0; i < 4; ++i)
    modules += Code('A', digits[i]);
  modules += "01010";
  for (int i = 4; i < 8; ++i)
    modules += Code('C', digits[i]);
  modules += "101";
  return Widen(modules);
}

std::u16string UpcAModules(std::string_view digits) {
  if (digits.size() != 12) throw std::invalid_argument("UPC-A needs 12 digits");
  return Ean13Modules(std::string("0").append(digits));
}

std::u16string UpcEModules(std::string_view digits) {
  if (digits.size() != 8 || (digits[0] != '0' && digits[0] != '1'))
    throw std::invalid_argument("UPC-E needs 8 digits of number system 0 or 1");
  // The check digit is not drawn but chooses the sets: 5 gives BAABBA in number system 0 and,
  // swapped below, ABBAAB in system 1.
  std::string parity(kUpcEParity[Digit(digits[7])]);
  if (digits[0] == '1')
    for (char& set : parity)
      set = set == 'A' ? 'B' : 'A';
  std::string modules = "101";
  for (int i = 0; i < 6; ++i)
    modules += Code(parity[i], digits[1 + i]);
  modules += "010101";
  return Widen(modules);
}

std::u16string AddOnModules(std::string_view digits) {
  std::string parity;
  if (digits.size() == 2) {
    const int value = Digit(digits[0]) * 10 + Digit(digits[1]);
    // The number modulo 4 chooses the sets: 53 leaves 1, so AB.
    parity = std::array<std::string_view, 4>{"AA", "AB", "BA", "BB"}[value % 4];
  } else if (digits.size() == 5) {
    int sum = 0;
    // Weights 3 and 9 alternate from the left: 52495 gives 15 + 18 + 12 + 81 + 15 = 141, so entry
    // 1, BABAA.
    for (int i = 0; i < 5; ++i)
      sum += Digit(digits[i]) * (i % 2 == 0 ? 3 : 9);
    parity = kAddOn5Parity[sum % 10];
  } else {
    throw std::invalid_argument("an add-on has two or five digits");
  }
  std::string modules = "1011";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // The separator stands only between digits, so two digits take 4 + 7 + 2 + 7 = 20 modules.
    if (i > 0) modules += "01";
    modules += Code(parity[i], digits[i]);
  }
  return Widen(modules);
}

} // namespace quorvel::testing
