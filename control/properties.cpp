/*
 * Gives access to the control's properties by name through one constant table, whose rows pair a
 * name and type with functions that call the typed accessors. A write finds its row, checks that
 * it is writable, checks the value against the row's type and only then calls the setter; a read
 * takes the same way without the value check. Text goes through ParsePropertyValue first, which
 * yields a PropertyValue of a kind the row's write function accepts. The enumeration lists serve
 * parsing, checking and the error messages alike, so a constant added to a list counts in all
 * three.
 */
#include "control/properties.h"

#include "control/barcode.h"
#include "control/numbers.h"
#include "core/closest.h"
#include "core/text.h"
#include "platform/error.h"
#include "symbologies/styles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace quorvel {

namespace {

using Type = PropertyType;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads b for as long as a lasts. The casts are
  // needed since std::tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Being noreturn lets the conversions below end in this call without a return of their own.
[[noreturn]] void WrongKind(const PropertyValue&, const char* wanted) {
  throw Error(std::string("the value is not ") + wanted);
}

// The common step of the numeric conversions. A true counts as -1, not 1, which matches the "-1"
// that ParsePropertyValue reads as true; text, fonts and objects are refused.
double AsNumber(const PropertyValue& value) {
  if (const auto* b = std::get_if<bool>(&value)) return *b ? -1 : 0;
  if (const auto* i = std::get_if<std::int32_t>(&value)) return *i;
  if (const auto* d = std::get_if<double>(&value)) return *d;
  WrongKind(value, "a number");
}

std::int32_t AsInt32(const PropertyValue& value) {
  const auto number = RoundToFitInt32(AsNumber(value));
  // An empty result means the number has no place in 32 bits; it is refused rather than wrapped.
  if (!number) throw Error("the value does not fit a 32-bit integer");
  return *number;
}

float AsSingle(const PropertyValue& value) {
  const double number = AsNumber(value);
  // Tested before the cast, because converting a double outside the range of float is undefined.
  if (BeyondSingle(number)) throw Error("the value does not fit a 32-bit float");
  return static_cast<float>(number);
}
// Any number but 0 is true, so -1, 1 and 0.5 all switch a property on.
bool AsBool(const PropertyValue& value) {
  return AsNumber(value) != 0;
}

// Numbers are not turned into text: a BarCodeInput must arrive as a string, or digits such as
// leading zeros would already be lost.
std::u16string AsText(const PropertyValue& value) {
  if (const auto* text = std::get_if<std::u16string>(&value)) return *text;
  WrongKind(value, "text");
}

// Monostate is the way to say "no font" and becomes a null reference; a value of another kind is
// an error, not a missing font.
platform::FontRef AsFont(const PropertyValue& value) {
  if (const auto* font = std::get_if<platform::FontRef>(&value)) return *font;
  if (std::holds_alternative<std::monostate>(value)) return nullptr;
  WrongKind(value, "a font object");
}

std::shared_ptr<platform::Surface> AsObject(const PropertyValue& value) {
  if (const auto* object = std::get_if<std::shared_ptr<platform::Surface>>(&value)) return *object;
  if (std::holds_alternative<std::monostate>(value)) return nullptr;
  WrongKind(value, "an object reference");
}

// A null reference is turned into monostate, so that a reader can test for "no font" by the kind
// of value alone.
PropertyValue FontValue(platform::FontRef font) {
  if (!font) return std::monostate{};
  return font;
}

// Besides doing nothing, this function is a marker: CheckPropertyValue compares a row's write
// pointer with it to recognise outputs that accept whatever is written.
void Ignore(BarCode&, const PropertyValue&) {}

// Each row: name, type, enumeration, readable, writable, persisted, description, read, write.
#define QV_READ(expr) [](BarCode& c) -> PropertyValue { return expr; }
// The lambdas capture nothing and so convert to the plain function pointers of PropertyInfo.
// Expressions in the rows use the parameter names c and v given here.
#define QV_WRITE(stmt) [](BarCode& c, const PropertyValue& v) { stmt; }

// The flags and the functions must agree: a row with a null read or write must have its readable
// or writable flag false, since the flag is what callers test before the call. The array size is
// fixed, so it has to change along with the number of rows; too few rows would leave empty ones at
// the end.
const std::array<PropertyInfo, 37> kProperties{{
    {"Add0ToInt25", Type::kBoolean, "", true, true, true, "", QV_READ(c.Add0ToInt25()),
     QV_WRITE(c.SetAdd0ToInt25(AsBool(v)))},
    {"AutoSize", Type::kEnumeration, "bcAutoSize", true, true, true, "", QV_READ(c.AutoSize()),
     QV_WRITE(c.SetAutoSize(AsInt32(v)))},
    {"BackColor", Type::kColour, "", true, true, true, "", QV_READ(c.BackColor()),
     QV_WRITE(c.SetBackColor(AsInt32(v)))},
    {"BarCodeInput", Type::kText, "", true, true, true, "", QV_READ(c.BarCodeInput()),
     QV_WRITE(c.SetBarCodeInput(AsText(v)))},
    {"BarCodeOutput", Type::kText, "", true, true, true, "", QV_READ(c.BarCodeOutput()), Ignore},
    {"BarCodeStyle", Type::kEnumeration, "bcBarCodeStyle", true, true, true, "", QV_READ(c.BarCodeStyle()),
     QV_WRITE(c.SetBarCodeStyle(AsInt32(v)))},
    {"BarsColor", Type::kColour, "", true, true, true, "", QV_READ(c.BarsColor()),
     QV_WRITE(c.SetBarsColor(AsInt32(v)))},
    {"BorderBottom", Type::kInteger, "", true, true, true, "", QV_READ(c.BorderBottom()),
     QV_WRITE(c.SetBorderBottom(AsNumber(v)))},
    {"BorderLeft", Type::kInteger, "", true, true, true, "", QV_READ(c.BorderLeft()),
     QV_WRITE(c.SetBorderLeft(AsNumber(v)))},
    {"BorderRight", Type::kInteger, "", true, true, true, "", QV_READ(c.BorderRight()),
     QV_WRITE(c.SetBorderRight(AsNumber(v)))},
    {"BorderTop", Type::kInteger, "", true, true, true, "", QV_READ(c.BorderTop()),
     QV_WRITE(c.SetBorderTop(AsNumber(v)))},
    {"CheckCode", Type::kText, "", true, true, true, "", QV_READ(c.CheckCode()), Ignore},
    {"CodabarEnd", Type::kEnumeration, "bcCodabar", true, true, true, "", QV_READ(c.CodabarEnd()),
     QV_WRITE(c.SetCodabarEnd(AsInt32(v)))},
    {"CodabarStart", Type::kEnumeration, "bcCodabar", true, true, true, "", QV_READ(c.CodabarStart()),
     QV_WRITE(c.SetCodabarStart(AsInt32(v)))},
    {"Code11CheckCharacters", Type::kEnumeration, "bcC11nc", true, true, true, "",
     QV_READ(c.Code11CheckCharacters()), QV_WRITE(c.SetCode11CheckCharacters(AsInt32(v)))},
    {"ConvertUPCAtoE", Type::kBoolean, "", true, true, true, "", QV_READ(c.ConvertUPCAtoE()),
     QV_WRITE(c.SetConvertUPCAtoE(AsBool(v)))},
    {"ConvertUPCEtoA", Type::kBoolean, "", true, true, true, "", QV_READ(c.ConvertUPCEtoA()),
     QV_WRITE(c.SetConvertUPCEtoA(AsBool(v)))},
    {"DrawUpcEanStandard", Type::kBoolean, "", true, true, true, "", QV_READ(c.DrawUpcEanStandard()),
     QV_WRITE(c.SetDrawUpcEanStandard(AsBool(v)))},
    {"Enabled", Type::kBoolean, "", true, true, true, "", QV_READ(c.Enabled()), QV_WRITE(c.SetEnabled(AsBool(v)))},
    {"Font", Type::kFont, "", true, true, true, "", QV_READ(FontValue(c.Font())), QV_WRITE(c.SetFont(AsFont(v)))},
    {"GS1ElementStrings", Type::kBoolean, "", true, true, true,
     "Returns/sets whether UCC/EAN-128 reads its input as GS1 element strings, the GS character as the "
     "FNC1 separator.",
     QV_READ(c.GS1ElementStrings()), QV_WRITE(c.SetGS1ElementStrings(AsBool(v)))},
    {"IncludeText", Type::kEnumeration, "bcTxToPrint", true, true, true, "", QV_READ(c.IncludeText()),
     QV_WRITE(c.SetIncludeText(AsInt32(v)))},
    {"ISBNOutput", Type::kText, "", true, true, true, "", QV_READ(c.ISBNOutput()), Ignore},
    {"Orientation", Type::kEnumeration, "bcOrientation", true, true, true, "", QV_READ(c.Orientation()),
     QV_WRITE(c.SetOrientation(AsInt32(v)))},
    {"Picture", Type::kPicture, "", true, false, false, "",
     [](BarCode& c) -> PropertyValue {
       // As with FontValue, a null picture becomes monostate instead of an image value holding
       // nothing.
       auto picture = c.Picture();
       if (!picture) return std::monostate{};
       return picture;
     },
     nullptr},
    {"PrinterBarcodeHeight", Type::kSingle, "", true, true, true,
     "Returns/sets the height of the BarCode to be printed.", QV_READ(static_cast<double>(c.PrinterBarcodeHeight())),
     QV_WRITE(c.SetPrinterBarcodeHeight(AsSingle(v)))},
    {"PrinterBarcodeWidth", Type::kSingle, "", true, true, false, "",
     QV_READ(static_cast<double>(c.PrinterBarcodeWidth())), Ignore},
    {"PrinterFont", Type::kFont, "", true, true, true, "", QV_READ(FontValue(c.PrinterFont())),
     QV_WRITE(c.SetPrinterFont(AsFont(v)))},
    {"PrinterLineWidth", Type::kSingle, "", true, true, true,
     "Returns/sets the width of the narrowest bar or space in the BarCode.",
     QV_READ(static_cast<double>(c.PrinterLineWidth())), QV_WRITE(c.SetPrinterLineWidth(AsSingle(v)))},
    {"PrinterObj", Type::kObject, "", false, true, true, "", nullptr, QV_WRITE(c.SetPrinterObj(AsObject(v)))},
    {"PrinterScaleMode", Type::kEnumeration, "bcScaleModeConstants", true, true, true,
     "Returns/sets a value indicating measurement units for BarCode printing.", QV_READ(c.PrinterScaleMode()),
     QV_WRITE(c.SetPrinterScaleMode(AsInt32(v)))},
    {"TextAlignment", Type::kEnumeration, "bcAlignment", true, true, true, "", QV_READ(c.TextAlignment()),
     QV_WRITE(c.SetTextAlignment(AsInt32(v)))},
    {"TextColor", Type::kColour, "", true, true, true, "", QV_READ(c.TextColor()),
     QV_WRITE(c.SetTextColor(AsInt32(v)))},
    {"UpcEanCountry", Type::kText, "", true, true, true, "", QV_READ(c.UpcEanCountry()), Ignore},
    {"UseCheckCode", Type::kBoolean, "", true, true, true,
     "Returns/sets a value determining if a check character must be add to build the BarCode (if applicable).",
     QV_READ(c.UseCheckCode()), QV_WRITE(c.SetUseCheckCode(AsBool(v)))},
    {"ValidInput", Type::kBoolean, "", true, true, true, "", QV_READ(c.ValidInput()), Ignore},
    {"WideNarrowRatio", Type::kEnumeration, "BcWNRatio", true, true, true, "Returns/sets the wide to narrow ratio.",
     QV_READ(c.WideNarrowRatio()), QV_WRITE(c.SetWideNarrowRatio(AsInt32(v)))},
}};

#undef QV_READ
#undef QV_WRITE

// In these lists each name starts with the three characters "qv_", which ParsePropertyValue cuts
// off by count to allow the short form. A name shorter than three characters would make that
// substr throw.
constexpr EnumConstant kOrientation[] = {{"qv_0", 1}, {"qv_90", 2}, {"qv_180", 3}, {"qv_270", 4}};
constexpr EnumConstant kAutoSize[] = {{"qv_OnePixel", 0}, {"qv_TwoPixels", 1}, {"qv_NoAutoSize", 2}};
constexpr EnumConstant kTxToPrint[] = {{"qv_None", 0}, {"qv_BcOutput", 1}, {"qv_BcInput", 2}};
constexpr EnumConstant kC11nc[] = {{"qv_Auto", 0}, {"qv_One", 1}, {"qv_Two", 2}};
constexpr EnumConstant kCodabar[] = {{"qv_CodeA", 0}, {"qv_CodeB", 1}, {"qv_CodeC", 2}, {"qv_CodeD", 3}};
constexpr EnumConstant kAlignment[] = {{"qv_Left", 0}, {"qv_Right", 1}, {"qv_Center", 2}, {"qv_Justify", 3}};
constexpr EnumConstant kWNRatio[] = {{"qv_2", 2}, {"qv_3", 3}};
constexpr EnumConstant kScaleMode[] = {{"qv_Inches", 5}, {"qv_Millimeters", 6}, {"qv_Centimeters", 7}};

std::span<const EnumConstant> StyleConstants() {
  // Built on the first call and kept for the rest of the program, so the returned span stays
  // valid. The order is that of Styles().
  static const std::vector<EnumConstant> constants = [] {
    std::vector<EnumConstant> list;
    for (const StyleInfo& style : Styles())
      list.push_back({style.constant_name, style.number});
    return list;
  }();
  return constants;
}

[[noreturn]] void BadValue(const PropertyInfo& property, std::string_view text, const std::string& wanted) {
  // Appended in place: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + std::string.
  std::string message = "\"";
  // For the text "blue" and TextColor this gives: "blue" is not a value for TextColor (#RRGGBB or
  // a number).
  message.append(text).append("\" is not a value for ").append(property.name).append(" (").append(wanted) +=
      ')';
  throw Error(message);
}

// Empty parts are kept, so the result has one part more than there are commas and at least one
// even for empty text; the font parser relies on that for parts[0]. "Arial,12," gives "Arial",
// "12" and "".
std::vector<std::string_view> SplitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // On the last part comma is npos, and the huge count is clipped by substr to the end of the
    // text.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

// Narrows the view without copying, so the result lives only as long as the caller's text. Text of
// blanks alone becomes empty.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

std::string NumberText(double number) {
  char text[32];
  // Without a precision, to_chars writes the shortest form that reads back as the same double,
  // whatever the locale: 2.0 becomes "2". The longest such form fits the 32 characters.
  const auto result = std::to_chars(text, text + sizeof text, number);
  return std::string(text, result.ptr);
}

// For the wide to narrow ratio the result is "qv_2 (2), qv_3 (3)".
std::string ConstantList(std::span<const EnumConstant> constants) {
  std::string names;
  for (const EnumConstant& constant : constants)
    names += (names.empty() ? "" : ", ") + std::string(constant.name) + " (" +
             std::to_string(constant.value) + ")";
  return names;
}

} // namespace

std::span<const PropertyInfo> Properties() {
  return kProperties;
}

// The pointer leads into the constant table, so it stays valid and must not be freed; null means
// that no row has the name.
const PropertyInfo* FindProperty(std::string_view name) {
  for (const PropertyInfo& property : kProperties)
    if (EqualsIgnoringCase(property.name, name)) return &property;
  return nullptr;
}

const PropertyInfo& RequireProperty(std::string_view name) {
  const PropertyInfo* property = FindProperty(name);
  if (!property) {
    std::vector<std::string> known;
    for (const PropertyInfo& p : kProperties)
      known.emplace_back(p.name);
    // At most three names come back. "TextColour" has ten characters, which allows three slips;
    // TextColor is one away, so the message ends in "did you mean TextColor?".
    const std::vector<std::string> closest = ClosestNames(name, known);
    std::string message = "unknown property \"" + std::string(name) + "\"";
    for (std::size_t i = 0; i < closest.size(); ++i)
      message += (i == 0 ? "; did you mean " : ", ") + closest[i];
    // Without a near name, all of them.
    if (closest.empty()) {
      message += "; the properties are: ";
      for (std::size_t i = 0; i < known.size(); ++i)
        message += (i == 0 ? "" : ", ") + known[i];
    } else {
      message += "?";
    }
    throw Error(message);
  }
  return *property;
}

PropertyValue ReadPropertyByName(BarCode& control, std::string_view name) {
  const PropertyInfo& property = RequireProperty(name);
  // This test also guards the call below: PrinterObj has no read function.
  if (!property.readable) throw Error(std::string(property.name) + " cannot be read");
  return property.read(control);
}

void WritePropertyByName(BarCode& control, std::string_view name, const PropertyValue& value) {
  const PropertyInfo& property = RequireProperty(name);
  if (!property.writable) throw Error(std::string(property.name) + " cannot be written");
  // Runs before the setter, so a value refused here never reaches the control.
  CheckPropertyValue(property, value);
  try {
    property.write(control, value);
  } catch (const Error& e) {
    // Most writes already name their property.
    const std::string message = e.what();
    // An error from the conversions names no property: text expected for BarCodeInput gives "the
    // value is not text", which leaves here as "BarCodeInput: the value is not text". A message
    // that already starts with the name is rethrown unchanged.
    if (message.starts_with(property.name)) throw;
    throw Error(std::string(property.name) + ": " + message);
  }
}

void CheckPropertyValue(const PropertyInfo& property, const PropertyValue& value) {
  // The derived outputs take any write and ignore it.
  if (property.write == Ignore) return;
  const std::string name(property.name);
  switch (property.type) {
  case Type::kEnumeration: {
    const auto constants = EnumConstants(property.enumeration);
    // An enumeration without a known list cannot be checked, so its value goes on to the setter.
    if (constants.empty()) return;
    // The comparison is made on the double, before AsInt32 could round it: 1.5 for Orientation
    // matches no constant and is refused instead of becoming a neighbour. A true counts as -1 and
    // is refused there too.
    const double number = AsNumber(value);
    for (const EnumConstant& constant : constants)
      if (number == constant.value) return;
    throw Error(name + " takes " + ConstantList(constants) + ", not " + NumberText(number));
  }
  case Type::kSingle: {
    const double number = AsNumber(value);
    // The upper limit matters because the setter takes a float: 1e39 is a finite double but beyond
    // the largest float, about 3.4e38.
    if (!std::isfinite(number) || !(number > 0) || number > std::numeric_limits<float>::max())
      throw Error(name + " must be a finite length above 0, not " + NumberText(number));
    return;
  }
  case Type::kFont:
    // Only an actual font has a size to check. Monostate and null pass as "no font", and a value
    // of another kind is left to AsFont, which throws during the write.
    if (const auto* font = std::get_if<platform::FontRef>(&value); font && *font) {
      const double size = (*font)->Size();
      if (!std::isfinite(size) || !(size > 0))
        throw Error(name + " must be a font of a finite size above 0, not " + NumberText(size));
    }
    return;
  default:
    return;
  }
}

// Only reports and changes nothing: an AutoSize of 5 yields a note with the value and the
// constants it could have had. An empty result means that each checked property holds one of its
// constants.
std::vector<std::string> ValuesOutsideTheirConstants(BarCode& control) {
  std::vector<std::string> notes;
  for (const PropertyInfo& property : kProperties) {
    if (property.type != Type::kEnumeration || !property.persisted) continue;
    const auto constants = EnumConstants(property.enumeration);
    // Called without testing readable, so a persisted enumeration row must have a read function.
    const PropertyValue held = property.read(control);
    const auto* number = std::get_if<std::int32_t>(&held);
    if (constants.empty() || !number) continue;
    if (std::none_of(constants.begin(), constants.end(),
                     [&](const EnumConstant& constant) { return constant.value == *number; }))
      notes.push_back(std::string(property.name) + " holds " + std::to_string(*number) + ", none of " +
                      ConstantList(constants) + "; the control keeps it as it is");
  }
  return notes;
}

// The match is exact, case included, and has to follow the spelling in the table, as in
// "BcWNRatio" with its capital. An unknown name gives an empty span, which callers take as "no
// list". The spans point to static data and stay valid.
std::span<const EnumConstant> EnumConstants(std::string_view enumeration) {
  if (enumeration == "bcBarCodeStyle") return StyleConstants();
  if (enumeration == "bcOrientation") return kOrientation;
  if (enumeration == "bcAutoSize") return kAutoSize;
  if (enumeration == "bcTxToPrint") return kTxToPrint;
  if (enumeration == "bcC11nc") return kC11nc;
  if (enumeration == "bcCodabar") return kCodabar;
  if (enumeration == "bcAlignment") return kAlignment;
  if (enumeration == "BcWNRatio") return kWNRatio;
  if (enumeration == "bcScaleModeConstants") return kScaleMode;
  return {};
}

// Settles the form of the text, not whether the property accepts the value: "7" for Orientation
// parses here and is refused later by CheckPropertyValue.
PropertyValue ParsePropertyValue(const PropertyInfo& property, std::string_view raw) {
  const std::string_view text = Trim(raw);
  switch (property.type) {
  case Type::kText:
    // Takes raw, not the trimmed text, because blanks at either end may belong to the value.
    return platform::FromUtf8(raw);
  case Type::kBoolean:
    // Of the numbers only -1 and 0 are taken; "1" is an error.
    if (EqualsIgnoringCase(text, "true") || text == "-1") return true;
    if (EqualsIgnoringCase(text, "false") || text == "0") return false;
    BadValue(property, raw, "true, false, -1 or 0");
  case Type::kEnumeration: {
    for (const EnumConstant& constant : EnumConstants(property.enumeration)) {
      // Names are tried before numbers, which decides the cases where a short name is itself a
      // number: for Orientation "90" means qv_90 and gives 2, and "0" means qv_0 and gives 1,
      // while "2" matches no name and is taken as the value 2.
      if (EqualsIgnoringCase(text, constant.name) || EqualsIgnoringCase(text, constant.name.substr(3)))
        return constant.value;
    }
    // Only whole numbers whose size is at most 2147483647 pass, which keeps the cast within range;
    // infinity fails the second test and NaN the first.
    if (const auto number = ParseNumber(text); number && *number == std::floor(*number) &&
                                               std::abs(*number) <= std::numeric_limits<std::int32_t>::max())
      return static_cast<std::int32_t>(*number);
    std::string names;
    for (const EnumConstant& constant : EnumConstants(property.enumeration))
      names += (names.empty() ? "" : ", ") + std::string(constant.name);
    BadValue(property, raw, "a number or one of " + names);
  }
  case Type::kColour: {
    if (text.size() == 7 && text[0] == '#') {
      unsigned rgb = 0;
      const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
      // The end is tested as well because from_chars stops without error at the first character
      // that is no hex digit: "#12G456" would otherwise be read as 0x12.
      if (error == std::errc() && end == text.data() + 7) {
        // Host colour values hold red in the low byte.
        const unsigned red = rgb >> 16, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
        // "#FF8000" has red 255, green 128 and blue 0, which gives 255 + 128 * 256 = 33023. The
        // result has at most 24 bits and so is never negative.
        return static_cast<std::int32_t>(red | green << 8 | blue << 16);
      }
    }
    if (const auto number = ParseNumber(text); number && *number == std::floor(*number) &&
                                               std::abs(*number) <= std::numeric_limits<std::int32_t>::max())
      return static_cast<std::int32_t>(*number);
    BadValue(property, raw, "#RRGGBB or a number");
  }
  case Type::kInteger:
  case Type::kSingle:
    // Fractions are kept even for kInteger: "12.5" for BorderTop comes back as 12.5, and
    // SetBorderTop receives it as a double.
    if (const auto number = ParseNumber(text)) return *number;
    BadValue(property, raw, "a number");
  case Type::kFont: {
    const auto parts = SplitCommas(text);
    const auto size = parts.size() >= 2 ? ParseNumber(Trim(parts[1])) : std::nullopt;
    // The size is limited here because it is cast to float below. Written as !(*size > 0), the
    // test also catches NaN.
    if (Trim(parts[0]).empty() || !size || !(*size > 0) || *size > std::numeric_limits<float>::max())
      BadValue(property, raw, "Name,size[,bold][,italic]");
    auto font =
        std::make_shared<platform::Font>(platform::FromUtf8(Trim(parts[0])), static_cast<float>(*size));
    // Flags may come in either order and may repeat. An empty flag, as after a trailing comma, is
    // refused like an unknown word.
    for (std::size_t i = 2; i < parts.size(); ++i) {
      const std::string_view flag = Trim(parts[i]);
      if (EqualsIgnoringCase(flag, "bold")) {
        font->SetBold(true);
      } else if (EqualsIgnoringCase(flag, "italic")) {
        font->SetItalic(true);
      } else {
        BadValue(property, raw, "Name,size[,bold][,italic]");
      }
    }
    return font;
  }
  case Type::kObject:
  case Type::kPicture:
    break;
  }
  // Reached by the object and picture types, which have no text form; the cases above return or
  // throw.
  throw Error(std::string(property.name) + " cannot be given as text");
}

} // namespace quorvel
