/*
 * Turns a style number or a name typed by a person into a row of one constant table, which holds
 * the style's encoder, names and traits. Rows whose encoder takes extra arguments wrap it in a
 * lambda that fixes them, so callers can start the encoders alike. Compile-time checks hold the
 * table to the rules the lookups and the retail layout rely on. Exact lookup and suggestions both
 * run over the same name forms, reduced to letters and digits in lower case. Results point into
 * the table, which never changes, so callers neither free nor copy them.
 */
#include "symbologies/styles.h"

#include "core/closest.h"
#include "symbologies/codabar.h"
#include "symbologies/code11.h"
#include "symbologies/code128.h"
#include "symbologies/code39.h"
#include "symbologies/code93.h"
#include "symbologies/ean_prefixed.h"
#include "symbologies/ean_upc.h"
#include "symbologies/msi.h"
#include "symbologies/postal.h"
#include "symbologies/two_of_five.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string>
#include <vector>

namespace quorvel {

namespace {

using H = platform::PropertyNotifier;

// clang-format off
constexpr std::array<StyleInfo, 36> kStyles{{
    {qv_ChinaPostage, "qv_ChinaPostage", "China Postage", "", "two-of-five",
     [](ControlState& s, H& h) { EncodeTwoOfFive(s, h, false); },
     {.demo_input = u"12345"}},
    {qv_Codabar, "qv_Codabar", "Codabar", "", "codabar",
     [](ControlState& s, H& h) { EncodeCodabar(s, h, false); },
     {.demo_input = u"12-32.5/2+1"}},
    {qv_CodabarRationalized, "qv_CodabarRationalized", "Codabar Rationalized", "", "codabar",
     [](ControlState& s, H& h) { EncodeCodabar(s, h, true); },
     {.demo_input = u"12-32.5/2+1"}},
    {qv_Code11, "qv_Code11", "Code 11", "", "code11", EncodeCode11,
     {.demo_input = u"1234-567"}},
    {qv_Code128, "qv_Code128", "Code 128", "", "code128",
     [](ControlState& s, H& h) { EncodeCode128(s, h, false); },
     {.demo_input = u"Code128-2001"}},
    {qv_Code128A, "qv_Code128A", "Code 128 A", "", "code128",
     [](ControlState& s, H& h) { EncodeCode128AB(s, h, true); },
     {.demo_input = u"CODE128"}},
    {qv_Code128B, "qv_Code128B", "Code 128 B", "", "code128",
     [](ControlState& s, H& h) { EncodeCode128AB(s, h, false); },
     {.demo_input = u"Code128-2001"}},
    {qv_Code128C, "qv_Code128C", "Code 128 C", "", "code128", EncodeCode128C,
     {.demo_input = u"1234567890"}},
    {qv_Code39, "qv_Code39", "Code 39", "", "code39",
     [](ControlState& s, H& h) { EncodeCode39(s, h, u"", false); },
     {.demo_input = u"CODE 39"}},
    {qv_Code39Ext, "qv_Code39Ext", "Code 39 Full ASCII", "Code 39 Extended", "code39", EncodeCode39Ext,
     {.demo_input = u"39 Ext"}},
    {qv_Code93, "qv_Code93", "Code 93", "", "code93", [](ControlState& s, H& h) { EncodeCode93(s, h, u""); },
     {.demo_input = u"CODE-93"}},
    {qv_Code93Ext, "qv_Code93Ext", "Code 93 Full ASCII", "Code 93 Extended", "code93", EncodeCode93Ext,
     {.demo_input = u"Code-93"}},
    {qv_DUN14, "qv_DUN14", "DUN-14", "", "two-of-five", EncodeDun14,
     {.check_digit = true, .demo_input = u"1234567890101"}},
    {qv_EAN_8, "qv_EAN_8", "EAN-8", "", "ean-upc", [](ControlState& s, H& h) { EncodeEan8(s, h, u""); },
     {.retail = &kEan8Geometry, .check_digit = true, .demo_input = u"1234567"}},
    {qv_EAN_13, "qv_EAN_13", "EAN-13", "EAN", "ean-upc",
     [](ControlState& s, H& h) { EncodeEan13(s, h, u""); },
     {.retail = &kEan13Geometry, .check_digit = true, .demo_input = u"123456789012"}},
    {qv_EAN_99, "qv_EAN_99", "EAN-99", "", "ean-prefixed", EncodeEan99,
     {.retail = &kEan13Geometry, .check_digit = true, .demo_input = u"1234567890"}},
    {qv_IATA25, "qv_IATA25", "IATA 2 of 5", "", "two-of-five",
     [](ControlState& s, H& h) { EncodeTwoOfFive(s, h, false); },
     {.demo_input = u"12345"}},
    {qv_Industrial25, "qv_Industrial25", "Industrial 2 of 5", "2 of 5 Industrial", "two-of-five",
     EncodeIndustrial25,
     {.demo_input = u"12345"}},
    {qv_Interleaved25, "qv_Interleaved25", "Interleaved 2 of 5", "I2of5, 2 of 5 Interleaved", "two-of-five",
     [](ControlState& s, H& h) { EncodeInterleaved25(s, h, kInterleavedPlain); },
     {.demo_input = u"123456", .demo_input_checked = u"12345"}},
    {qv_ISBN, "qv_ISBN", "ISBN", "ISBN-13, Bookland", "ean-prefixed",
     [](ControlState& s, H& h) { EncodeBookNumber(s, h, 1); },
     {.retail = &kEan13Geometry, .check_digit = true, .demo_input = u"123456789", .label = u"ISBN"}},
    {qv_ISMN, "qv_ISMN", "ISMN", "", "ean-prefixed",
     [](ControlState& s, H& h) { EncodeBookNumber(s, h, 2); },
     {.retail = &kEan13Geometry, .check_digit = true, .demo_input = u"123456789", .label = u"ISMN"}},
    {qv_ISSN, "qv_ISSN", "ISSN", "", "ean-prefixed",
     [](ControlState& s, H& h) { EncodeBookNumber(s, h, 0); },
     {.retail = &kEan13Geometry, .check_digit = true, .demo_input = u"123456789", .label = u"ISSN"}},
    {qv_ITF, "qv_ITF", "ITF", "ITF-14", "two-of-five", EncodeItf,
     {.check_digit = true, .bearer = true, .least_bar_rows = 21, .demo_input = u"1234567890123"}},
    {qv_JAN8, "qv_JAN8", "JAN-8", "", "ean-prefixed", EncodeJan8,
     {.retail = &kEan8Geometry, .check_digit = true, .demo_input = u"1234567"}},
    {qv_JAN13, "qv_JAN13", "JAN-13", "", "ean-prefixed", EncodeJan13,
     {.retail = &kEan13Geometry, .check_digit = true, .demo_input = u"123456789012"}},
    {qv_Matrix25, "qv_Matrix25", "Matrix 2 of 5", "2 of 5 Matrix", "two-of-five",
     [](ControlState& s, H& h) { EncodeTwoOfFive(s, h, true); },
     {.demo_input = u"12345"}},
    {qv_MSI_Plessey, "qv_MSI_Plessey", "MSI Plessey", "MSI", "msi", EncodeMsi,
     {.demo_input = u"12345"}},
    {qv_OPC_Code, "qv_OPC_Code", "OPC", "", "two-of-five",
     [](ControlState& s, H& h) { EncodeInterleaved25(s, h, kInterleavedOpc); },
     {.demo_input = u"123456789"}},
    {qv_Postnet, "qv_Postnet", "Postnet", "", "postal", EncodePostnet,
     {.postal = true, .least_bar_rows = 12, .demo_input = u"1234567"}},
    {qv_PZN, "qv_PZN", "PZN", "", "code39", EncodePzn,
     {.demo_input = u"123456"}},
    {qv_RoyalMail, "qv_RoyalMail", "Royal Mail 4-State", "RM4SCC", "postal", EncodeRoyalMail,
     {.postal = true, .four_states = true, .least_bar_rows = 19, .demo_input = u"ROYALMAIL"}},
    {qv_UCC_EAN128, "qv_UCC_EAN128", "UCC/EAN-128", "GS1-128, EAN-128, UCC-128", "code128",
     [](ControlState& s, H& h) { EncodeCode128(s, h, true); },
     {.demo_input = u"UCC/Ean128"}},
    {qv_UPC_A, "qv_UPC_A", "UPC-A", "UPC", "ean-upc", EncodeUpcA,
     {.retail = &kUpcAGeometry, .check_digit = true, .demo_input = u"1234567890101"}},
    {qv_UPC_E, "qv_UPC_E", "UPC-E", "", "ean-upc", EncodeUpcE,
     {.retail = &kUpcEGeometry, .check_digit = true, .demo_input = u"123456700001"}},
    {qv_IdentCode, "qv_IdentCode", "Identcode", "", "two-of-five",
     [](ControlState& s, H& h) { EncodeInterleaved25(s, h, kInterleavedIdent); },
     {}},
    {qv_LeitCode, "qv_LeitCode", "Leitcode", "", "two-of-five",
     [](ControlState& s, H& h) { EncodeInterleaved25(s, h, kInterleavedLeit); },
     {}},
}};
// clang-format on

constexpr bool NumbersAreIndices() {
  // FindStyle uses the number as an index without comparing it to the row's own number. A row
  // inserted in the middle or swapped with another would hand out the wrong encoder, so the build
  // stops on the first mismatch.
  for (std::size_t i = 0; i < kStyles.size(); ++i)
    if (kStyles[i].number != static_cast<std::int32_t>(i)) return false;
  return true;
}
static_assert(NumbersAreIndices(), "style rows must stand in the order of their numbers");

// The retail layout is for the UPC/EAN families alone, and draws a number that ends in its check digit.
constexpr bool TraitsAgree() {
  for (const StyleInfo& style : kStyles) {
    // Rows without retail geometry pass at once, since the rule binds in one direction: a retail
    // row needs a check digit, but a row such as DUN-14 may have a check digit without being
    // retail.
    const StyleTraits& traits = style.traits;
    if (traits.retail == nullptr) continue;
    if ((style.family != "ean-upc" && style.family != "ean-prefixed") || !traits.check_digit || traits.postal)
      return false;
  }
  return true;
}
static_assert(TraitsAgree(), "a retail style must be a UPC/EAN style with a check digit");

// What is left of a name without case and separators: "UPC-A", "upc_a" and "UPCA" are all "upca".
std::string NameKey(std::string_view name) {
  std::string key;
  // The loop variable is unsigned because isalnum and tolower are undefined for negative values,
  // which a plain char can hold for bytes above 127.
  for (unsigned char c : name)
    if (std::isalnum(c)) key += static_cast<char>(std::tolower(c));
  return key;
}

// Whether a name's key is key, without making the name's key: a style is looked up by name in
// every run of the command.
bool HasKey(std::string_view name, std::string_view key) {
  // Counts how many characters of the key have been matched so far; separators in the name are
  // skipped without moving it. For "UPC-A" against "upca" it goes 1, 2, 3, stays at 3 over the
  // hyphen and ends at 4.
  std::size_t at = 0;
  for (unsigned char c : name) {
    if (!std::isalnum(c)) continue;
    // The size test comes first so that a name longer than the key fails here instead of reading
    // past the key's end. The key must already be in lower case, as NameKey makes it, because only
    // the name's side is folded.
    if (at == key.size() || key[at] != static_cast<char>(std::tolower(c))) return false;
    ++at;
  }
  // A name that ran out early has matched only the front of the key: "UPC" against "upca" stops at
  // 3 of 4 and is no match.
  return at == key.size();
}

// Calls visit with each form a style can be asked for by. The views point into the table's own
// literals, so a visitor may keep them.
template <typename Visit> void ForEachName(const StyleInfo& style, Visit visit) {
  visit(style.constant_name);
  // Drops the three characters of "qv_". Each constant name must be at least that long, as substr
  // throws when it starts past the end.
  visit(style.constant_name.substr(3));
  visit(style.display_name);
  // An empty alias list skips the loop, so a style without aliases adds no empty form that could
  // be compared with what was typed.
  for (std::string_view rest = style.aliases; !rest.empty();) {
    const std::size_t comma = rest.find(',');
    // Without a further comma, find gives npos and substr takes all that is left, which is how the
    // last alias is reached.
    std::string_view alias = rest.substr(0, comma);
    // Aliases are written with a space after the comma. NameKey and HasKey would ignore it anyway,
    // but other visitors get the bare name.
    while (alias.starts_with(' '))
      alias.remove_prefix(1);
    visit(alias);
    // The npos case needs its own branch: npos + 1 wraps to 0, so the substr would return the same
    // text again and the loop would not end.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
}

} // namespace

std::span<const StyleInfo> Styles() {
  return kStyles;
}

const StyleInfo* FindStyle(std::int32_t number) {
  // Negative numbers have to be turned away before the cast below, which would make them huge
  // indices.
  if (number < 0 || number >= static_cast<std::int32_t>(kStyles.size())) return nullptr;
  return &kStyles[static_cast<std::size_t>(number)];
}

const StyleInfo* FindStyleByName(std::string_view name) {
  std::int32_t number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  // The text counts as a number only if it was read to its end. "12" selects row 12, while "2 of 5
  // Industrial" stops after the 2 and goes on to the names. A number without a row, such as "128",
  // gives null and is not tried as a name.
  if (error == std::errc() && end == name.data() + name.size()) return FindStyle(number);
  const std::string key = NameKey(name);
  // Text made of separators alone, or no text, leaves nothing to compare.
  if (key.empty()) return nullptr;
  for (const StyleInfo& style : kStyles) {
    bool found = false;
    // The visitor cannot stop ForEachName, so once a form matches, the short circuit skips the
    // remaining comparisons.
    ForEachName(style, [&](std::string_view form) { found = found || HasKey(form, key); });
    if (found) return &style;
  }
  return nullptr;
}

std::vector<const StyleInfo*> ClosestStyles(std::string_view name, std::size_t count) {
  const std::string key = NameKey(name);
  std::vector<std::pair<std::size_t, const StyleInfo*>> ranked;
  for (const StyleInfo& style : kStyles) {
    // The largest value stands for "no form seen yet", so the first distance replaces it.
    std::size_t best = std::string::npos;
    ForEachName(style, [&](std::string_view form) {
      const std::string other = NameKey(form);
      // A name that starts with what was typed is as close as a one-letter slip.
      const std::size_t distance = other.starts_with(key) && !key.empty() ? 1 : EditDistance(key, other);
      best = std::min(best, distance);
    });
    // The tolerance grows with the length typed: up to 8 characters allow a distance of 2, while
    // 12 characters allow 4. Without it the list would fill up with unrelated styles.
    if (best <= std::max<std::size_t>(2, key.size() / 3)) ranked.emplace_back(best, &style);
  }
  // A stable sort keeps equally close styles in table order, so the same text gives the same
  // suggestions each time.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const StyleInfo*> closest;
  // The list can be shorter than count, or empty, when few styles are near enough.
  for (std::size_t i = 0; i < ranked.size() && i < count; ++i)
    closest.push_back(ranked[i].second);
  return closest;
}

} // namespace quorvel
