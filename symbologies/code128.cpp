/*
 * Turns input text into the bar and space modules of a Code 128 symbol. Each encoder validates the
 * input, maps it to symbol values and hands these in order to a SymbolWriter, which gathers the
 * element widths and the weighted check sum together. FinishSymbol then stores the widths in the
 * state and has them expanded to modules. Only the automatic encoder changes sets inside a symbol:
 * ChooseCode128Sets first gives each position a letter, and the encoding loop turns changes of
 * letter into shift or switch symbols.
 */
#include "symbologies/code128.h"

#include "core/text.h"
#include "symbologies/gs1.h"

#include <cstdint>

namespace quorvel {

namespace {

// ISO/IEC 15417 symbol character widths of the values 0 to 102, six per value (bar first).
// clang-format off
constexpr std::u16string_view kCode128Patterns =
    u"212222" u"222122" u"222221" u"121223" u"121322" u"131222" u"122213" u"122312"  // 0-7
    u"132212" u"221213" u"221312" u"231212" u"112232" u"122132" u"122231" u"113222"  // 8-15
    u"123122" u"123221" u"223211" u"221132" u"221231" u"213212" u"223112" u"312131"  // 16-23
    u"311222" u"321122" u"321221" u"312212" u"322112" u"322211" u"212123" u"212321"  // 24-31
    u"232121" u"111323" u"131123" u"131321" u"112313" u"132113" u"132311" u"211313"  // 32-39
    u"231113" u"231311" u"112133" u"112331" u"132131" u"113123" u"113321" u"133121"  // 40-47
    u"313121" u"211331" u"231131" u"213113" u"213311" u"213131" u"311123" u"311321"  // 48-55
    u"331121" u"312113" u"312311" u"332111" u"314111" u"221411" u"431111" u"111224"  // 56-63
    u"111422" u"121124" u"121421" u"141122" u"141221" u"112214" u"112412" u"122114"  // 64-71
    u"122411" u"142112" u"142211" u"241211" u"221114" u"413111" u"241112" u"134111"  // 72-79
    u"111242" u"121142" u"121241" u"114212" u"124112" u"124211" u"411212" u"421112"  // 80-87
    u"421211" u"212141" u"214121" u"412121" u"111143" u"111341" u"131141" u"114113"  // 88-95
    u"114311" u"411113" u"411311" u"113141" u"114131" u"311141" u"411131";           // 96-102
// 103 values of six widths each. Append finds a pattern by value * 6, so one missing digit would
// displace every pattern after it.
static_assert(kCode128Patterns.size() == 618, "Code 128 table size mismatch");
// clang-format on

// Eleven modules each, and an even number of bar modules (the standard's parity).
constexpr bool EveryPatternIsWellFormed() {
  // Value 0, "212222", adds up to 11 modules, and its bars at the even positions to 2 + 2 + 2 = 6.
  // A mistyped width that breaks either sum stops the build.
  for (std::size_t start = 0; start < kCode128Patterns.size(); start += 6) {
    std::size_t modules = 0, bar_modules = 0;
    for (std::size_t i = 0; i < 6; ++i) {
      const std::size_t width = kCode128Patterns[start + i] - u'0';
      modules += width;
      if (i % 2 == 0) bar_modules += width;
    }
    if (modules != 11 || bar_modules % 2 != 0) return false;
  }
  return true;
}
static_assert(EveryPatternIsWellFormed(), "a Code 128 pattern is 11 modules with even bars");

constexpr std::u16string_view kStartA = u"211412";
constexpr std::u16string_view kStartB = u"211214";
constexpr std::u16string_view kStartC = u"211232";
// Seven elements and 13 modules instead of six and 11, so it cannot be a table entry; Finish
// appends it whole.
constexpr std::u16string_view kStop = u"2331112";

constexpr std::int64_t kStartAValue = 103, kStartBValue = 104, kStartCValue = 105;
// These numbers mean a function only in the right set: in set C, 99 is the digit pair 99. The
// encoding loop therefore sends a switch symbol only when the set really changes.
constexpr std::size_t kShift = 98, kCodeC = 99, kCodeB = 100, kCodeA = 101, kFnc1 = 102;

// Made once: each build of a symbol asks for both.
const std::u16string& SetA() {
  // The order matters: a character's index is its symbol value. In set A the space is 0, "_" is 63
  // and code 0 is 64, which is why the control codes come last.
  static const std::u16string set = CharacterRange(32, 95) + CharacterRange(0, 31);
  return set;
}
const std::u16string& SetB() {
  static const std::u16string set = CharacterRange(32, 127);
  return set;
}

// Widens byte by byte without decoding UTF-8, so the text has to be ASCII.
std::u16string ToU16(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// The symbols after the start; the check sum is kept wide (64-bit) so long inputs stay correct.
class SymbolWriter {
public:
  // The start value enters the sum unweighted, and the first appended value has weight 1. Set B
  // with "AB" gives 104 + 33 * 1 + 34 * 2 = 205, and 205 mod 103 = 102 is the check value.
  SymbolWriter(std::u16string_view start, std::int64_t start_value) : widths_(start), sum_(start_value) {}

  // The value must be 0 to 102. Every symbol after the start has to pass through here, function
  // symbols included, or the check value comes out wrong.
  void Append(std::size_t value) {
    widths_ += kCode128Patterns.substr(value * 6, 6);
    sum_ += static_cast<std::int64_t>(value) * weight_;
    ++weight_;
  }

  // Call once, after the last Append: the check symbol closes the data, and the widths are moved
  // out of the writer.
  std::u16string Finish() {
    widths_ += kCode128Patterns.substr(static_cast<std::size_t>(sum_ % 103) * 6, 6);
    widths_ += kStop;
    return std::move(widths_);
  }

private:
  std::u16string widths_;
  std::int64_t sum_;
  std::int64_t weight_ = 1;
};

void FinishSymbol(ControlState& state, SymbolWriter& writer) {
  state.Modules = writer.Finish();
  state.BarCodeOutput = state.BarCodeInput;
  ExpandWidths(state);
}

} // namespace

std::u16string_view Code128Patterns() {
  return kCode128Patterns;
}

// Works in two passes: long digit runs take set C, then each stretch left between them is divided
// between A and B. Every position has a letter on return, and an empty input gives an empty
// result.
std::u16string ChooseCode128Sets(std::u16string_view input, std::u16string_view set_a,
                                 std::u16string_view set_b) {
  constexpr char16_t kUnassigned = u' ';
  const std::size_t n = input.size();
  std::u16string letters(n, kUnassigned);

  for (std::size_t i = 0; i < n;) {
    if (!IsDigit(input[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && IsDigit(input[end]))
      ++end;
    // Two or three digits stay unassigned, as their single pair saves one symbol and the switch to
    // C costs it again. "AB12345" becomes "AAACCCC": the 1 joins the letters before it.
    const std::size_t length = end - i;
    // An odd run keeps its first digit out of set C, whatever stands before it.
    if (length >= 4) letters.replace(i + length % 2, length - length % 2, length - length % 2, u'C');
    i = end;
  }

  auto in_a = [&](char16_t c) { return set_a.find(c) != std::u16string_view::npos; };
  auto in_b = [&](char16_t c) { return set_b.find(c) != std::u16string_view::npos; };
  auto other = [](char16_t set) { return set == u'A' ? u'B' : u'A'; };

  for (std::size_t first = 0; first < n;) {
    if (letters[first] != kUnassigned) {
      ++first;
      continue;
    }
    std::size_t end = first;
    while (end < n && letters[end] == kUnassigned)
      ++end;

    char16_t initial = kUnassigned;
    // The first character that only one set holds decides the stretch, so characters common to
    // both sets before it need no change of set later.
    for (std::size_t i = first; i < end && initial == kUnassigned; ++i) {
      if (!in_a(input[i])) {
        initial = u'B';
      } else if (!in_b(input[i])) {
        initial = u'A';
      }
    }
    if (initial == kUnassigned) {
      letters.replace(first, end - first, end - first, u'A');
    } else {
      letters[first] = initial;
      char16_t current = initial;
      int exceptions = 0; // counts on across the segment: odd ones shift, even ones switch
      for (std::size_t i = first + 1; i < end; ++i) {
        // With codes 1 and 2 as control characters, "a", 1, 2, "b" starts in B. Code 1 is the
        // first exception and gets A, after which current returns to B; code 2 is the second and
        // leaves current at A; "b" is again a first one. The letters are "BAAB".
        const bool exception = current == u'A' ? !in_a(input[i]) : !in_b(input[i]);
        if (exception) {
          current = other(current);
          ++exceptions;
        }
        letters[i] = current;
        if (exception) {
          if (exceptions == 1) {
            current = other(current);
          } else if (exceptions == 2) {
            exceptions = 0;
          }
        }
      }
    }
    first = end;
  }
  return letters;
}

void EncodeCode128(ControlState& state, platform::PropertyNotifier& host, bool leading_fnc1) {
  state.CharSet = CharacterRange(0, 127);
  if (!ValidateInput(state, host)) return;

  const std::u16string &set_a = SetA(), &set_b = SetB();
  state.Modules.clear();
  // GS1 element strings: the GS character is the FNC1 separator, which every set has. A host may
  // also give the bracketed form people write; no AI starts with a bracket.
  const bool gs1 = leading_fnc1 && state.GS1ElementStrings;
  std::u16string input = state.BarCodeInput;
  // input is what gets encoded, output what BarCodeOutput will show; they differ only for GS1
  // element strings.
  std::u16string output = input;
  if (gs1) {
    const Gs1Reading reading =
        input.starts_with(u'(') ? ReadBracketedGs1(platform::ToUtf8(input)) : ReadGs1SymbolData(input);
    if (!reading.refusal.empty()) {
      RejectInput(state, host, u"holds no GS1 element strings that check: " + ToU16(reading.refusal));
      return;
    }
    // Both texts are rebuilt from the elements read, so the bracketed and the raw form of the same
    // data give the same symbol.
    input = Gs1SymbolData(reading.elements);
    output = BracketedGs1(reading.elements);
  }
  // The separator is a control character, found in set A but not in B, and would pull its stretch
  // towards A. A space is in both sets and keeps the positions equal to those of input.
  std::u16string chosen_from = input;
  if (gs1)
    for (char16_t& c : chosen_from)
      if (c == kGroupSeparator) c = u' ';
  const std::u16string letters = ChooseCode128Sets(chosen_from, set_a, set_b);

  // An empty input has no letter to choose a start from; a symbol without a start character is
  // unreadable, so the empty symbol starts in set B, and UCC/EAN-128 in set C before its FNC1.
  char16_t current = letters.empty() ? (leading_fnc1 ? u'C' : u'B') : letters[0];
  SymbolWriter writer = current == u'A'   ? SymbolWriter(kStartA, kStartAValue)
                        : current == u'B' ? SymbolWriter(kStartB, kStartBValue)
                                          : SymbolWriter(kStartC, kStartCValue);
  // FNC1 takes weight 1 here, so the data begin at weight 2.
  if (leading_fnc1) writer.Append(kFnc1);

  for (std::size_t i = 0; i < input.size();) {
    // Handled before the letter is looked at, so current stays as it is: four digits, a separator
    // and four more digits remain in set C throughout, though the separator's own letter is A.
    if (gs1 && input[i] == kGroupSeparator) {
      writer.Append(kFnc1);
      ++i;
      continue;
    }
    const char16_t set = letters[i];
    if (set != current) {
      // A shift covers one symbol and leaves current alone, so it fits only when the next position
      // is back in the current set. "BAAB" fails this test at both changes and gets two switches.
      // A last character also gets a switch, at the same cost of one symbol.
      const bool single_of_other_set =
          current != u'C' && set != u'C' && i + 1 < letters.size() && letters[i + 1] == current;
      if (single_of_other_set) {
        writer.Append(kShift);
      } else {
        writer.Append(set == u'A' ? kCodeA : set == u'B' ? kCodeB : kCodeC);
        current = set;
      }
    }
    if (set == u'C') {
      // Runs in set C have even length and are entered at their first digit, so the second digit
      // always exists; "4" and "7" give 47.
      writer.Append(static_cast<std::size_t>((input[i] - u'0') * 10 + (input[i + 1] - u'0')));
      i += 2;
    } else {
      writer.Append((set == u'A' ? set_a : set_b).find(input[i]));
      ++i;
    }
  }
  FinishSymbol(state, writer);
  // Must follow FinishSymbol, which has just set BarCodeOutput to the raw input.
  state.BarCodeOutput = std::move(output);
}

void EncodeCode128AB(ControlState& state, platform::PropertyNotifier& host, bool set_a) {
  // CharSet serves twice: it is set before ValidateInput so that the check uses it, and its order
  // then gives the symbol values in the loop below.
  state.CharSet = set_a ? SetA() : SetB();
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;

  SymbolWriter writer = set_a ? SymbolWriter(kStartA, kStartAValue) : SymbolWriter(kStartB, kStartBValue);
  for (char16_t c : state.BarCodeInput)
    writer.Append(state.CharSet.find(c));
  FinishSymbol(state, writer);
}

void EncodeCode128C(ControlState& state, platform::PropertyNotifier& host) {
  state.CharSet = u"0123456789";
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;
  const std::u16string& input = state.BarCodeInput;
  // The loop below reads two digits per step, so an odd count has to be turned away first. "1234"
  // gives the values 12 and 34 and the check (105 + 12 + 68) mod 103 = 82.
  if (input.size() % 2 != 0) {
    RejectInput(state, host, u"takes an even number of digits" + LengthGiven(input.size()));
    return;
  }

  SymbolWriter writer(kStartC, kStartCValue);
  for (std::size_t i = 0; i < input.size(); i += 2)
    writer.Append(static_cast<std::size_t>((input[i] - u'0') * 10 + (input[i + 1] - u'0')));
  FinishSymbol(state, writer);
}

} // namespace quorvel
