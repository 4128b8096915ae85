/*
 * Draws EAN-13, EAN-8, UPC-A and UPC-E as a string of modules, "1" for a bar and "0" for a space.
 * Each encoder validates the digits, splits off an optional add-on, computes the check digit, sets
 * the readable output, and then joins guards and seven-module digit patterns in state.Modules.
 * Add-ons are appended last, behind the finished main symbol. UPC-A and UPC-E can convert into
 * each other, and UPC-E needs the expanded number for its check digit even without conversion.
 */
#include "symbologies/ean_upc.h"

namespace quorvel {

namespace {

constexpr std::u16string_view kDigits = u"0123456789";

// ISO/IEC 15420 number sets, seven modules per digit 0-9. L: number set A (odd parity, left half).
// clang-format off
constexpr std::u16string_view kSetL =
    u"0001101" u"0011001" u"0010011" u"0111101" u"0100011"  // 0-4
    u"0110001" u"0101111" u"0111011" u"0110111" u"0001011";  // 5-9
// G: number set B (even parity, left half).
constexpr std::u16string_view kSetG =
    u"0100111" u"0110011" u"0011011" u"0100001" u"0011101"  // 0-4
    u"0111001" u"0000101" u"0010001" u"0001001" u"0010111";  // 5-9
// R: number set C (right half).
constexpr std::u16string_view kSetR =
    u"1110010" u"1100110" u"1101100" u"1000010" u"1011100"  // 0-4
    u"1001110" u"1010000" u"1000100" u"1001000" u"1110100";  // 5-9
// Ten digits of seven modules each; Pattern cuts its slices by this layout.
static_assert(kSetL.size() == 70 && kSetG.size() == 70 && kSetR.size() == 70, "number set size mismatch");
// clang-format on

constexpr bool IsComplement(std::u16string_view a, std::u16string_view b) {
  // Without equal sizes the loop below could read past the end of the shorter table.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] == u'1') == (b[i] == u'1')) return false;
  return true;
}
constexpr bool IsMirroredDigitByDigit(std::u16string_view a, std::u16string_view b) {
  // i / 7 * 7 is the start of the digit and 6 - i % 7 the mirrored place within it, so module 8 is
  // compared with module 12.
  for (std::size_t i = 0; i < 70; ++i)
    if (a[i] != b[i / 7 * 7 + 6 - i % 7]) return false;
  return true;
}
// The number sets depend on each other, so a mistyped module in one of them stops the build.
static_assert(IsComplement(kSetL, kSetR), "number set C is not set A inverted");
static_assert(IsMirroredDigitByDigit(kSetG, kSetR), "number set B is not set C mirrored");

// ISO/IEC 15420 sets of the 2nd to 6th left-half digit of EAN-13 by the leading digit; "1" is G.
// clang-format off
constexpr std::u16string_view kEan13Parity =
    u"00000" u"01011" u"01101" u"01110" u"10011"  // 0-4
    u"11001" u"11100" u"10101" u"10110" u"11010";  // 5-9
// Five entries for each of ten leading digits, the group size used by EncodeEan13.
static_assert(kEan13Parity.size() == 50, "EAN-13 parity table size mismatch");
// clang-format on

// ISO/IEC 15420 UPC-E sets of the six encoded digits by check digit, number system 0; "1" is G.
// clang-format off
constexpr std::u16string_view kUpcEParityNs0 =
    u"111000" u"110100" u"110010" u"110001" u"101100"  // 0-4
    u"100110" u"100011" u"101010" u"101001" u"100101";  // 5-9
// Number system 1 is the complement of number system 0.
constexpr std::u16string_view kUpcEParityNs1 =
    u"000111" u"001011" u"001101" u"001110" u"010011"  // 0-4
    u"011001" u"011100" u"010101" u"010110" u"011010";  // 5-9
static_assert(kUpcEParityNs0.size() == 60 && kUpcEParityNs1.size() == 60, "UPC-E parity table size mismatch");
// clang-format on
static_assert(IsComplement(kUpcEParityNs0, kUpcEParityNs1), "UPC-E number system 1 is not the complement");

// ISO/IEC 15420 five-digit add-on sets by the add-on checksum; "1" is G.
// clang-format off
constexpr std::u16string_view kAddOn5Parity =
    u"11000" u"10100" u"10010" u"10001" u"01100"  // 0-4
    u"00110" u"00011" u"01010" u"01001" u"00101";  // 5-9
static_assert(kAddOn5Parity.size() == 50, "five-digit add-on parity table size mismatch");
// clang-format on

constexpr std::u16string_view kGuard = u"101";
// Left-half patterns end in a bar and right-half patterns begin with one, so this guard must begin
// and end with a space.
constexpr std::u16string_view kCentreGuard = u"01010";
// UPC-E has no right half. The last digit ends in a bar, so this guard starts with a space.
constexpr std::u16string_view kUpcEEndGuard = u"010101";
constexpr std::u16string_view kAddOnStart = u"1011";
// Stands between add-on digits only; the start pattern already leads into the first one.
constexpr std::u16string_view kAddOnSeparator = u"01";

// Expects "0" to "9"; any other character would give an index outside the tables.
int Digit(char16_t c) {
  return c - u'0';
}
char16_t DigitChar(int value) {
  return static_cast<char16_t>(u'0' + value);
}

std::u16string_view Pattern(std::u16string_view set, char16_t digit) {
  // Digit 3 in set R starts at 21 and yields "1000010".
  return set.substr(static_cast<std::size_t>(Digit(digit)) * 7, 7);
}

// A parity table's "1" selects G, its "0" L.
std::u16string_view LeftSet(bool g) {
  return g ? kSetG : kSetL;
}

std::u16string_view Group(std::u16string_view table, int index, std::size_t size) {
  // Index 4 with size 5 starts at 20, which in kEan13Parity is "10011".
  return table.substr(static_cast<std::size_t>(index) * size, size);
}

// (10 - weighted sum mod 10) mod 10, the weights alternating from the left.
int ModuloTenCheck(std::u16string_view digits, int first_weight, int second_weight) {
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i)
    sum += Digit(digits[i]) * (i % 2 == 0 ? first_weight : second_weight);
  // The outer modulo turns 10 into 0 when the sum is a multiple of ten. With weights 1 and 3,
  // 400638133393 sums to 89, so the check digit is 1.
  return (10 - sum % 10) % 10;
}

} // namespace

bool IsAddOnLength(std::size_t length, std::size_t data_length) {
  // For 12 data digits this accepts 12, 14 and 17.
  return length == data_length || length == data_length + 2 || length == data_length + 5;
}

std::u16string AddOnLengthReason(std::size_t data_length, std::size_t length) {
  // Names the same three lengths that IsAddOnLength accepts, so the two must change together.
  return u"takes " + DecimalText(data_length) + u" digits, or " + DecimalText(data_length + 2) + u" or " +
         DecimalText(data_length + 5) + u" with a 2- or 5-digit add-on; the check digit is computed" +
         LengthGiven(length);
}

namespace {

// The number, and the add-on after a space when there is one.
void SetOutput(ControlState& state, std::u16string number, std::u16string_view add_on) {
  if (!add_on.empty()) number.append(u" ").append(add_on);
  state.BarCodeOutput = std::move(number);
}

// The accepted lengths leave 0, 2 or 5 digits behind the number.
void AppendAddOn(ControlState& state, std::u16string_view add_on) {
  // An empty add-on matches neither size and adds nothing, so encoders can call this without a
  // test.
  if (add_on.size() == 2) AppendAddOn2(state, add_on);
  if (add_on.size() == 5) AppendAddOn5(state, add_on);
}

void AppendGapAndAddOnStart(ControlState& state) {
  const bool upc = state.BarCodeStyle == qv_UPC_A || state.BarCodeStyle == qv_UPC_E;
  // The gap follows whatever Modules holds, so the main symbol must be stored before an add-on is
  // appended. It is 10 modules wide, or 14 for UPC styles with qv_OnePixel.
  state.Modules.append(upc && state.AutoSize == qv_OnePixel ? 14 : 10, u'0');
  state.Modules += kAddOnStart;
}

// Guard, the left digits in the sets that parity names, centre guard, the right digits in R, guard.
std::u16string TwoHalves(std::u16string_view left, std::u16string_view parity, std::u16string_view right) {
  // Parity needs one entry for each left digit. Six digits on either side give 3 + 42 + 5 + 42 + 3
  // = 95 modules, four on either side 67.
  std::u16string modules(kGuard);
  for (std::size_t i = 0; i < left.size(); ++i)
    modules += Pattern(LeftSet(parity[i] == u'1'), left[i]);
  modules += kCentreGuard;
  for (char16_t digit : right)
    modules += Pattern(kSetR, digit);
  modules += kGuard;
  return modules;
}

// What EAN-13 and EAN-8 share before their layouts differ: validation, length, check digit, output.
// Returns the number with its check digit, or empty text when the input was rejected.
std::u16string PrepareEan(ControlState& state, platform::PropertyNotifier& host, std::u16string_view text,
                          std::size_t data_length, int first_weight, int second_weight,
                          std::u16string_view& add_on) {
  state.CharSet = kDigits;
  state.Modules.clear();
  // Checks BarCodeInput even when prefixed text is passed in, since the prefix is fixed and only
  // the input can be wrong.
  if (!ValidateInput(state, host)) return {};
  const std::u16string_view digits = text.empty() ? std::u16string_view(state.BarCodeInput) : text;
  if (!IsAddOnLength(digits.size(), data_length)) {
    RejectInput(state, host, AddOnLengthReason(data_length, digits.size()));
    return {};
  }
  const std::u16string_view data = digits.substr(0, data_length);
  // A view into the caller's text or BarCodeInput, not a copy, so it must be used before either
  // changes.
  add_on = digits.substr(data_length);
  // The add-on digits take no part in the check digit.
  state.CheckCode = std::u16string(1, DigitChar(ModuloTenCheck(data, first_weight, second_weight)));
  std::u16string number = std::u16string(data) + state.CheckCode;
  SetOutput(state, number, add_on);
  return number;
}

} // namespace

void EncodeEan13(ControlState& state, platform::PropertyNotifier& host, std::u16string_view text) {
  std::u16string_view add_on;
  // The weights start at 1 here and at 3 for EAN-8 and UPC, because the last data digit must weigh
  // 3 and the data lengths are even and odd.
  const std::u16string n = PrepareEan(state, host, text, 12, 1, 3, add_on);
  // An accepted number has at least its check digit, so empty text can only mean rejection.
  if (n.empty()) return;

  // The leading digit is carried by the sets of the left half alone; its first digit is always L.
  const std::u16string parity = u"0" + std::u16string(Group(kEan13Parity, Digit(n[0]), 5));
  // For 4006381333931 the leading 4 gives parity "010011"; the left half draws 006381 and the
  // right half 333931.
  state.Modules = TwoHalves(std::u16string_view(n).substr(1, 6), parity, std::u16string_view(n).substr(7));
  AppendAddOn(state, add_on);
}

void EncodeEan8(ControlState& state, platform::PropertyNotifier& host, std::u16string_view text) {
  std::u16string_view add_on;
  const std::u16string n = PrepareEan(state, host, text, 7, 3, 1, add_on);
  if (n.empty()) return;

  // EAN-8 draws all eight digits, so none has to be hidden in the parity and the left half uses L
  // throughout.
  state.Modules = TwoHalves(std::u16string_view(n).substr(0, 4), u"0000", std::u16string_view(n).substr(4));
  AppendAddOn(state, add_on);
}

void EncodeUpcA(ControlState& state, platform::PropertyNotifier& host) {
  state.CharSet = kDigits;
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;

  const std::u16string_view input = state.BarCodeInput;
  std::u16string text;
  // The lengths 11, 13 and 16 never coincide with the UPC-E lengths 7, 9 and 12, so length alone
  // tells the two forms apart.
  if (IsAddOnLength(input.size(), 11)) {
    text = input;
  } else if (IsAddOnLength(input.size(), 7) && state.ConvertUPCEtoA) {
    // Only the seven number digits are expanded; the add-on moves behind the resulting eleven, so
    // the code below sees one layout.
    text = ExpandUpcE(input.substr(0, 7)).append(input.substr(7));
  } else {
    std::u16string reason = AddOnLengthReason(11, input.size());
    if (state.ConvertUPCEtoA) reason += u"; or a UPC-E number of 7 digits, 9 or 12 with an add-on";
    RejectInput(state, host, std::move(reason));
    return;
  }

  const std::u16string_view add_on = std::u16string_view(text).substr(11);
  std::u16string number = text.substr(0, 11);
  // Also stores the digit in state.CheckCode. It must be appended before the halves are cut, as
  // the right half needs six digits.
  number += DigitChar(UpcCheckDigit(state, number));
  SetOutput(state, number, add_on);

  state.Modules =
      TwoHalves(std::u16string_view(number).substr(0, 6), u"000000", std::u16string_view(number).substr(6));
  AppendAddOn(state, add_on);
}

void EncodeUpcE(ControlState& state, platform::PropertyNotifier& host) {
  state.CharSet = kDigits;
  state.Modules.clear();
  if (!ValidateInput(state, host)) return;

  const std::u16string_view input = state.BarCodeInput;
  std::u16string text;
  if (IsAddOnLength(input.size(), 7)) {
    text = input;
  } else if (IsAddOnLength(input.size(), 11) && state.ConvertUPCAtoE) {
    const std::u16string compressed = CompressUpcA(input.substr(0, 11));
    // An empty result leaves text empty, which the next test reports as a number without a short
    // form.
    if (!compressed.empty()) text = compressed + std::u16string(input.substr(11));
  }
  // Tested before the general case so that a UPC-A number of correct length is not blamed for its
  // length.
  if (text.empty() && IsAddOnLength(input.size(), 11) && state.ConvertUPCAtoE) {
    RejectInput(state, host, u"cannot shorten this UPC-A number: it has no UPC-E form");
    return;
  }
  if (text.empty()) {
    std::u16string reason = AddOnLengthReason(7, input.size());
    if (state.ConvertUPCAtoE) reason += u"; or a UPC-A number of 11 digits, 13 or 16 with an add-on";
    RejectInput(state, host, std::move(reason));
    return;
  }
  // Parity tables exist for number systems 0 and 1 only. Converted numbers already meet this, so
  // the test catches UPC-E input typed directly.
  if (text[0] != u'0' && text[0] != u'1') {
    RejectInput(state, host, u"takes the number system 0 or 1 as its first digit, not " + text.substr(0, 1));
    return;
  }

  const std::u16string_view number = std::u16string_view(text).substr(0, 7);
  const std::u16string_view add_on = std::u16string_view(text).substr(7);
  // The check digit belongs to the full UPC-A number: 0425261 expands to 04210000526, whose
  // weighted sum 46 gives 4, and group 4 of number system 0 is "101100".
  const int check = UpcCheckDigit(state, ExpandUpcE(number));
  SetOutput(state, std::u16string(number) + DigitChar(check), add_on);

  // Number system and check digit are not drawn; the sets of the six digits carry them.
  const std::u16string_view parity = Group(input[0] == u'0' ? kUpcEParityNs0 : kUpcEParityNs1, check, 6);
  std::u16string modules(kGuard);
  // Starts at 1 to pass over the number system, hence parity[i - 1]. The symbol has 3 + 42 + 6 =
  // 51 modules.
  for (std::size_t i = 1; i < 7; ++i)
    modules += Pattern(LeftSet(parity[i - 1] == u'1'), number[i]);
  modules += kUpcEEndGuard;
  state.Modules = std::move(modules);
  AppendAddOn(state, add_on);
}

int UpcCheckDigit(ControlState& state, std::u16string_view eleven) {
  // Eleven digits, the first weighing 3. The caller gets the value for its own layout, while
  // CheckCode receives the character.
  const int check = ModuloTenCheck(eleven, 3, 1);
  state.CheckCode = std::u16string(1, DigitChar(check));
  return check;
}

std::u16string ExpandUpcE(std::u16string_view seven) {
  // The empty result signals a wrong length; both encoders pass exactly seven digits.
  if (seven.size() != 7) return {};
  const std::u16string_view x = seven.substr(1); // X1 to X6
  std::u16string result(seven.substr(0, 1));
  // The last digit tells where the dropped zeros go, and each branch yields eleven digits.
  switch (x[5]) {
  case u'0':
  case u'1':
  case u'2':
    // The last digit returns as the third manufacturer digit: 0425261 becomes 04210000526.
    return result.append(x.substr(0, 2)).append(1, x[5]).append(u"0000").append(x.substr(2, 3));
  case u'3':
    // 0123453 becomes 01230000045; the 3 is only a marker and disappears.
    return result.append(x.substr(0, 3)).append(u"00000").append(x.substr(3, 2));
  case u'4':
    // 0123454 becomes 01234000005, the 4 again being only a marker.
    return result.append(x.substr(0, 4)).append(u"00000").append(1, x[4]);
  default:
    // Digits 5 to 9 are themselves the end of the product number: 0123456 becomes 01234500006.
    return result.append(x.substr(0, 5)).append(u"0000").append(1, x[5]);
  }
}

std::u16string CompressUpcA(std::u16string_view eleven) {
  // Number systems other than 0 and 1 have no short form.
  if (eleven.size() != 11 || (eleven[0] != u'0' && eleven[0] != u'1')) return {};
  const std::u16string_view m = eleven.substr(1, 5), p = eleven.substr(6, 5); // manufacturer, product
  int product = 0;
  for (char16_t c : p)
    product = product * 10 + Digit(c);

  std::u16string result(eleven.substr(0, 1));
  // Reverses the expansion for final digits 0 to 2: 04210000526 has manufacturer 42100 and product
  // 526, so it shortens to 0425261. A product of 1000 or more would lose a digit.
  if (m.substr(3) == u"00" && m[2] <= u'2') {
    if (product >= 1000) return {};
    return result.append(m.substr(0, 2)).append(p.substr(2)).append(1, m[2]);
  }
  // The third manufacturer digit is 3 to 9 here, so it must be kept, leaving room for two product
  // digits.
  if (m.substr(3) == u"00") {
    if (product >= 100) return {};
    return result.append(m.substr(0, 3)).append(p.substr(3)).append(u"3");
  }
  // The fourth manufacturer digit is not zero here, so four digits are kept and one product digit
  // fits.
  if (m[4] == u'0') {
    if (product >= 10) return {};
    return result.append(m.substr(0, 4)).append(p.substr(4)).append(u"4");
  }
  // All five manufacturer digits are needed, and the product digit comes last. Values 0 to 4 there
  // would be read by ExpandUpcE as another layout.
  if (product < 5 || product > 9) return {};
  return result.append(m).append(p.substr(4));
}

void AppendAddOn2(ControlState& state, std::u16string_view digits) {
  // The value modulo 4 picks the sets: 0 is LL, 1 LG, 2 GL and 3 GG. For 53 the remainder is 1, so
  // 5 is drawn from L and 3 from G.
  const int value = Digit(digits[0]) * 10 + Digit(digits[1]);
  AppendGapAndAddOnStart(state);
  state.Modules += Pattern(LeftSet(value % 4 >= 2), digits[0]);
  state.Modules += kAddOnSeparator;
  state.Modules += Pattern(LeftSet(value % 2 == 1), digits[1]);
}

void AppendAddOn5(ControlState& state, std::u16string_view digits) {
  const int odd = Digit(digits[0]) + Digit(digits[2]) + Digit(digits[4]);
  const int even = Digit(digits[1]) + Digit(digits[3]);
  // For 52495 the sums are 14 and 11, so 3 * 14 + 9 * 11 = 141 selects group 1, "10100". The
  // checksum is carried by the sets alone and is not drawn.
  const std::u16string_view parity = Group(kAddOn5Parity, (3 * odd + 9 * even) % 10, 5);
  AppendGapAndAddOnStart(state);
  for (std::size_t i = 0; i < 5; ++i) {
    // Four separators for five digits, so the add-on without its gap has 4 + 35 + 8 = 47 modules.
    if (i > 0) state.Modules += kAddOnSeparator;
    state.Modules += Pattern(LeftSet(parity[i] == u'1'), digits[i]);
  }
}

} // namespace quorvel
