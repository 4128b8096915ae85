#include "symbologies/styles.h"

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

#include <array>
#include <cctype>
#include <charconv>
#include <string>

namespace quorvel {

namespace {

using H = platform::PropertyNotifier;

// clang-format off
constexpr std::array<StyleInfo, 36> kStyles{{
    {qv_ChinaPostage, "qv_ChinaPostage", "China Postage", "two-of-five",
     [](ControlState& s, H& h) { EncodeTwoOfFive(s, h, false); }},
    {qv_Codabar, "qv_Codabar", "Codabar", "codabar",
     [](ControlState& s, H& h) { EncodeCodabar(s, h, false); }},
    {qv_CodabarRationalized, "qv_CodabarRationalized", "Codabar Rationalized", "codabar",
     [](ControlState& s, H& h) { EncodeCodabar(s, h, true); }},
    {qv_Code11, "qv_Code11", "Code 11", "code11", EncodeCode11},
    {qv_Code128, "qv_Code128", "Code 128", "code128",
     [](ControlState& s, H& h) { EncodeCode128(s, h, false); }},
    {qv_Code128A, "qv_Code128A", "Code 128 A", "code128",
     [](ControlState& s, H& h) { EncodeCode128AB(s, h, true); }},
    {qv_Code128B, "qv_Code128B", "Code 128 B", "code128",
     [](ControlState& s, H& h) { EncodeCode128AB(s, h, false); }},
    {qv_Code128C, "qv_Code128C", "Code 128 C", "code128", EncodeCode128C},
    {qv_Code39, "qv_Code39", "Code 39", "code39",
     [](ControlState& s, H& h) { EncodeCode39(s, h, u"", false); }},
    {qv_Code39Ext, "qv_Code39Ext", "Code 39 Full ASCII", "code39", EncodeCode39Ext},
    {qv_Code93, "qv_Code93", "Code 93", "code93", [](ControlState& s, H& h) { EncodeCode93(s, h, u""); }},
    {qv_Code93Ext, "qv_Code93Ext", "Code 93 Full ASCII", "code93", EncodeCode93Ext},
    {qv_DUN14, "qv_DUN14", "DUN-14", "two-of-five", EncodeDun14},
    {qv_EAN_8, "qv_EAN_8", "EAN-8", "ean-upc", [](ControlState& s, H& h) { EncodeEan8(s, h, u""); }},
    {qv_EAN_13, "qv_EAN_13", "EAN-13", "ean-upc", [](ControlState& s, H& h) { EncodeEan13(s, h, u""); }},
    {qv_EAN_99, "qv_EAN_99", "EAN-99", "ean-prefixed", EncodeEan99},
    {qv_IATA25, "qv_IATA25", "IATA 2 of 5", "two-of-five",
     [](ControlState& s, H& h) { EncodeTwoOfFive(s, h, false); }},
    {qv_Industrial25, "qv_Industrial25", "Industrial 2 of 5", "two-of-five", EncodeIndustrial25},
    {qv_Interleaved25, "qv_Interleaved25", "Interleaved 2 of 5", "two-of-five",
     [](ControlState& s, H& h) { EncodeInterleaved25(s, h, kInterleavedPlain); }},
    {qv_ISBN, "qv_ISBN", "ISBN", "ean-prefixed", [](ControlState& s, H& h) { EncodeBookNumber(s, h, 1); }},
    {qv_ISMN, "qv_ISMN", "ISMN", "ean-prefixed", [](ControlState& s, H& h) { EncodeBookNumber(s, h, 2); }},
    {qv_ISSN, "qv_ISSN", "ISSN", "ean-prefixed", [](ControlState& s, H& h) { EncodeBookNumber(s, h, 0); }},
    {qv_ITF, "qv_ITF", "ITF", "two-of-five", EncodeItf},
    {qv_JAN8, "qv_JAN8", "JAN-8", "ean-prefixed", EncodeJan8},
    {qv_JAN13, "qv_JAN13", "JAN-13", "ean-prefixed", EncodeJan13},
    {qv_Matrix25, "qv_Matrix25", "Matrix 2 of 5", "two-of-five",
     [](ControlState& s, H& h) { EncodeTwoOfFive(s, h, true); }},
    {qv_MSI_Plessey, "qv_MSI_Plessey", "MSI Plessey", "msi", EncodeMsi},
    {qv_OPC_Code, "qv_OPC_Code", "OPC", "two-of-five",
     [](ControlState& s, H& h) { EncodeInterleaved25(s, h, kInterleavedOpc); }},
    {qv_Postnet, "qv_Postnet", "Postnet", "postal", EncodePostnet},
    {qv_PZN, "qv_PZN", "PZN", "code39", EncodePzn},
    {qv_RoyalMail, "qv_RoyalMail", "Royal Mail 4-State", "postal", EncodeRoyalMail},
    {qv_UCC_EAN128, "qv_UCC_EAN128", "UCC/EAN-128", "code128",
     [](ControlState& s, H& h) { EncodeCode128(s, h, true); }},
    {qv_UPC_A, "qv_UPC_A", "UPC-A", "ean-upc", EncodeUpcA},
    {qv_UPC_E, "qv_UPC_E", "UPC-E", "ean-upc", EncodeUpcE},
    {qv_IdentCode, "qv_IdentCode", "Identcode", "two-of-five",
     [](ControlState& s, H& h) { EncodeInterleaved25(s, h, kInterleavedIdent); }},
    {qv_LeitCode, "qv_LeitCode", "Leitcode", "two-of-five",
     [](ControlState& s, H& h) { EncodeInterleaved25(s, h, kInterleavedLeit); }},
}};
// clang-format on

constexpr bool NumbersAreIndices() {
  for (std::size_t i = 0; i < kStyles.size(); ++i)
    if (kStyles[i].number != static_cast<std::int32_t>(i)) return false;
  return true;
}
static_assert(NumbersAreIndices(), "style rows must stand in the order of their numbers");

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Names the registry's own do not spell: the GS1 names of today for the styles' older ones.
struct CommonName {
  std::string_view name;
  std::int32_t style;
};
constexpr std::array<CommonName, 4> kCommonNames{{
    {"ITF14", qv_ITF},
    {"GS1128", qv_UCC_EAN128},
    {"EAN128", qv_UCC_EAN128},
    {"GS1ITF14", qv_ITF},
}};

// Lower case without separators: "UPC-A", "upc_a" and "Upc A" all read "upca".
std::string Folded(std::string_view name) {
  std::string folded;
  for (const char c : name)
    if (c != ' ' && c != '_' && c != '-' && c != '/' && c != '.')
      folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return folded;
}

} // namespace

std::span<const StyleInfo> Styles() {
  return kStyles;
}

const StyleInfo* FindStyle(std::int32_t number) {
  if (number < 0 || number >= static_cast<std::int32_t>(kStyles.size())) return nullptr;
  return &kStyles[static_cast<std::size_t>(number)];
}

const StyleInfo* FindStyleByName(std::string_view name) {
  std::int32_t number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (error == std::errc() && end == name.data() + name.size()) return FindStyle(number);
  for (const StyleInfo& style : kStyles) {
    const std::string_view bare = style.constant_name.substr(3);
    if (EqualsIgnoringCase(name, style.constant_name) || EqualsIgnoringCase(name, bare)) return &style;
  }
  return nullptr;
}

const StyleInfo* FindStyleByAnyName(std::string_view name) {
  if (const StyleInfo* style = FindStyleByName(name)) return style;
  const std::string folded = Folded(name);
  if (folded.empty()) return nullptr;
  for (const StyleInfo& style : kStyles)
    if (folded == Folded(style.constant_name.substr(3)) || folded == Folded(style.display_name))
      return &style;
  for (const CommonName& common : kCommonNames)
    if (folded == Folded(common.name)) return FindStyle(common.style);
  return nullptr;
}

} // namespace quorvel
