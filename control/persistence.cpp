// Initialisation, and reading and writing the 35 keys of the property store.
#include "control/barcode.h"
#include "control/numbers.h"
#include "core/state.h"
#include "core/text.h"
#include "platform/error.h"

#include <cmath>
#include <limits>

namespace quorvel {

namespace {

using platform::StoredValue;

// Turns one value from a property store into the type of the field it is meant for, or throws an
// Error naming the store and key. ReadProperties makes one for each key it reads. It owns neither
// the store nor the key's characters, so both have to outlive it; the keys here are literals.
class Converter {
public:
  Converter(const platform::PropertyStore& store, std::u16string_view key) : store_(store), key_(key) {}

  // Tries the variant's alternatives in turn. A true bool counts as -1, not 1, so an integer key
  // holding true reads as -1. Text has to be a number from first character to last: "12" converts,
  // while "12 " and "" fail. Nothing, a font and a surface match no branch and reach the last
  // Fail.
  double Number(const StoredValue& value) const {
    if (const auto* b = std::get_if<bool>(&value)) return *b ? -1.0 : 0.0;
    if (const auto* i = std::get_if<std::int16_t>(&value)) return *i;
    if (const auto* i = std::get_if<std::int32_t>(&value)) return *i;
    if (const auto* f = std::get_if<float>(&value)) return *f;
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* text = std::get_if<std::u16string>(&value)) {
      if (const auto number = ParseNumber(platform::ToUtf8(*text))) return *number;
      Fail("a number");
    }
    Fail("a number");
  }

  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. NaN, infinity and results
  // outside 32 bits fail rather than being clamped.
  std::int32_t Int32(const StoredValue& value) const {
    const auto number = RoundToFitInt32(Number(value));
    if (!number) Fail("a 32-bit integer");
    return *number;
  }

  // The property writes refuse NaN and infinity; so does reading them.
  float Single(const StoredValue& value) const {
    const double number = Number(value);
    // The range is tested on the double, before the cast: 1e39 is finite as a double but too large
    // for a float.
    if (!std::isfinite(number) || BeyondSingle(number)) Fail("a finite 32-bit float");
    return static_cast<float>(number);
  }

  // As the property write of the border in pixels: above the widest it becomes the widest.
  std::int32_t BorderTwips(const StoredValue& value, float twips_per_pixel) const {
    const std::int32_t twips = Int32(value);
    // The limits are pixel counts scaled to twips. At 15 twips per pixel the widest is 750, so a
    // stored 900 becomes 750, and the lowest is -491520, so -491521 is an Error. The two ends
    // differ on purpose: too wide is clamped, too low is refused.
    const double widest = RoundHalfEven(static_cast<double>(twips_per_pixel) * BarCode::kWidestBorderPixels);
    if (twips > widest) return static_cast<std::int32_t>(widest);
    if (twips < static_cast<double>(twips_per_pixel) * BarCode::kLowestBorderPixels)
      Fail("a border of at least -32768 pixels");
    return twips;
  }

  // Only these four spellings are taken as words. Other text must parse as a number, so "-1" is
  // true, "0" is false and "TRUE" is an Error.
  bool Boolean(const StoredValue& value) const {
    if (const auto* text = std::get_if<std::u16string>(&value)) {
      if (*text == u"True" || *text == u"true") return true;
      if (*text == u"False" || *text == u"false") return false;
    }
    return Number(value) != 0;
  }

  // Text comes back untouched, so leading zeros survive: "0123" stays "0123", while the number 123
  // gives "123". Bools are handled before Number, which would turn true into "-1".
  std::u16string Text(const StoredValue& value) const {
    if (const auto* text = std::get_if<std::u16string>(&value)) return *text;
    if (std::holds_alternative<bool>(value)) return std::get<bool>(value) ? u"True" : u"False";
    if (std::holds_alternative<std::monostate>(value) || std::holds_alternative<platform::FontRef>(value) ||
        std::holds_alternative<std::shared_ptr<platform::Surface>>(value))
      Fail("text");
    const double number = Number(value);
    std::string formatted = std::to_string(number);
    // Whole numbers lose their decimals, so 12.0 becomes "12". The 1e15 bound also keeps infinity,
    // which equals its own floor, and values too large for long long away from the cast.
    if (number == std::floor(number) && std::abs(number) < 1e15)
      formatted = std::to_string(static_cast<long long>(number));
    return platform::FromUtf8(formatted);
  }

  // With may_be_none set, both an empty font reference and a value holding nothing give an empty
  // result; without it both are Errors. The size test runs only on a font that is there.
  platform::FontRef Font(const StoredValue& value, bool may_be_none) const {
    if (const auto* font = std::get_if<platform::FontRef>(&value); font && (*font || may_be_none)) {
      if (*font && !std::isfinite((*font)->Size())) Fail("a font of a finite size");
      return *font;
    }
    if (may_be_none && std::holds_alternative<std::monostate>(value)) return nullptr;
    Fail("a font object");
  }

  std::shared_ptr<platform::Surface> Object(const StoredValue& value) const {
    if (std::holds_alternative<std::monostate>(value)) return nullptr;
    if (const auto* object = std::get_if<std::shared_ptr<platform::Surface>>(&value)) return *object;
    Fail("an object reference");
  }

private:
  // Being noreturn, it lets the conversions above end in a call to it without a return value.
  [[noreturn]] void Fail(const char* wanted) const {
    throw Error(store_.Describe() + ": the value of \"" + platform::ToUtf8(key_) + "\" does not convert to " +
                wanted);
  }

  const platform::PropertyStore& store_;
  std::u16string_view key_;
};

// These two fix which integer alternative the variant holds. A key's default has the same width in
// ReadProperties and in WriteProperties; keep the pair alike when changing one.
StoredValue Int16(std::int16_t value) {
  return value;
}
StoredValue Int32(std::int32_t value) {
  return value;
}

} // namespace

// The scale factors have to be in place first: InitProperties multiplies by the vertical one for
// its borders, and ReadProperties takes its border limits from it.
void BarCode::Initialize() {
  state_->TwipsPerPixelX = host_.ScreenTwipsPerPixelX();
  state_->TwipsPerPixelY = host_.ScreenTwipsPerPixelY();
  state_->Resizing = false;
}

// Starting values for a control with nothing stored. They are not the defaults ReadProperties
// falls back on: UseCheckCode starts true here but reads as false when its key is absent, and the
// borders start above zero but read as 0. Changing a value here therefore leaves stored controls
// as they are.
void BarCode::InitProperties() {
  state_->PrinterScaleMode = qv_Centimeters;
  state_->PrinterLineWidth = 0.035f;
  state_->PrinterBarcodeHeight = 1.3f;
  state_->BarCodeStyle = qv_Code39;
  state_->WideNarrowRatio = qv_3;
  state_->UseCheckCode = true;
  state_->IncludeText = qv_BcOutput;
  state_->TextAlignment = qv_Justify;
  state_->Add0ToInt25 = true;
  state_->CodabarStart = qv_CodeA;
  state_->CodabarEnd = qv_CodeB;
  state_->Code11CheckCharacters = qv_Auto;
  state_->PrinterObj = nullptr;
  state_->DrawUpcEanStandard = true;
  state_->ConvertUPCEtoA = true;
  state_->ConvertUPCAtoE = true;
  state_->UpcEanCountry.clear();
  // 15 pixels at the sides and 2 above and below, kept as twips: at 15 twips per pixel that is 225
  // and 30. All four use the vertical factor, as the limits in BorderTwips do.
  state_->BorderLeft = state_->BorderRight = RoundToInt32(static_cast<double>(state_->TwipsPerPixelY) * 15);
  state_->BorderBottom = state_->BorderTop = RoundToInt32(static_cast<double>(state_->TwipsPerPixelY) * 2);
  state_->AutoSize = qv_TwoPixels;
  platform::Surface& surface = host_.ControlSurface();
  surface.SetBackColor(16777215);
  surface.SetForeColor(0);
  state_->ISBNOutput.clear();
  state_->PrinterFont = surface.GetFont();
  state_->Orientation = qv_0;
  state_->GS1ElementStrings = false;
}

// Fills the fields directly instead of going through the property setters, so no rebuild runs
// while some fields are new and others still old. The outputs of the last build, such as
// BarCodeOutput, CheckCode and ValidInput, are likewise restored from the store, not computed.
void BarCode::ReadProperties(platform::PropertyStore& store) {
  platform::Surface& surface = host_.ControlSurface();
  // Pairs the raw value with a converter for the same key, so a failed conversion names the key
  // that was read.
  const auto read = [&store](std::u16string_view key, const StoredValue& default_value) {
    return std::pair{store.ReadProperty(key, default_value), Converter(store, key)};
  };
  const auto int32 = [&](std::u16string_view key, const StoredValue& default_value) {
    const auto [value, convert] = read(key, default_value);
    return convert.Int32(value);
  };
  const auto single = [&](std::u16string_view key, double default_value) {
    const auto [value, convert] = read(key, default_value);
    return convert.Single(value);
  };
  const auto boolean = [&](std::u16string_view key, bool default_value) {
    const auto [value, convert] = read(key, default_value);
    return convert.Boolean(value);
  };
  // The stored number is in twips already; the factor serves only to work out the limits.
  const auto border = [&](std::u16string_view key) {
    const auto [value, convert] = read(key, Int16(0));
    return convert.BorderTwips(value, state_->TwipsPerPixelY);
  };
  const auto text = [&](std::u16string_view key) {
    const auto [value, convert] = read(key, std::u16string());
    return convert.Text(value);
  };

  state_->PrinterScaleMode = int32(u"PrinterScaleMode", Int32(7));
  state_->PrinterLineWidth = single(u"PrinterLineWidth", 0.035);
  state_->PrinterBarcodeHeight = single(u"PrinterBarcodeHeight", 1.3);
  state_->BarCodeStyle = int32(u"BarCodeStyle", Int16(0));
  state_->WideNarrowRatio = int32(u"WideNarrowRatio", Int32(3));
  state_->UseCheckCode = boolean(u"UseCheckCode", false);
  state_->BarCodeInput = text(u"BarCodeInput");
  state_->BarCodeOutput = text(u"BarCodeOutput");
  state_->ValidInput = boolean(u"ValidInput", false);
  state_->IncludeText = int32(u"IncludeText", Int32(0));
  state_->TextAlignment = int32(u"TextAlignment", Int32(0));
  state_->Add0ToInt25 = boolean(u"Add0ToInt25", true);
  state_->CodabarStart = int32(u"CodabarStart", Int32(0));
  state_->CodabarEnd = int32(u"CodabarEnd", Int32(1));
  state_->Code11CheckCharacters = int32(u"Code11CheckCharacters", Int32(0));
  {
    const auto [value, convert] = read(u"PrinterObj", std::monostate{});
    state_->PrinterObj = convert.Object(value);
  }
  state_->DrawUpcEanStandard = boolean(u"DrawUpcEanStandard", true);
  {
    // The fallback is the font the surface has now, so an absent key changes nothing. The false
    // below means that a stored value without a font is an Error.
    const auto [value, convert] = read(u"Font", surface.GetFont());
    surface.SetFont(convert.Font(value, false));
  }
  state_->ConvertUPCEtoA = boolean(u"ConvertUPCEtoA", true);
  state_->ConvertUPCAtoE = boolean(u"ConvertUPCAtoE", true);
  state_->UpcEanCountry = text(u"UpcEanCountry");
  state_->CheckCode = text(u"CheckCode");
  // Both colours, the font above and Enabled live in the surface or the host, not in the state
  // record, and WriteProperties fetches them from there.
  surface.SetBackColor(int32(u"BackColor", Int32(16777215)));
  surface.SetForeColor(int32(u"TextColor", Int16(0)));
  state_->BarsColor = int32(u"BarsColor", Int16(0));
  state_->BorderLeft = border(u"BorderLeft");
  state_->BorderRight = border(u"BorderRight");
  state_->BorderTop = border(u"BorderTop");
  state_->BorderBottom = border(u"BorderBottom");
  state_->AutoSize = int32(u"AutoSize", Int32(1));
  host_.SetEnabled(boolean(u"Enabled", true));
  state_->ISBNOutput = text(u"ISBNOutput");
  {
    const auto [value, convert] = read(u"PrinterFont", std::monostate{});
    // No font is allowed here, unlike for the control's own font, because PrinterFont() creates
    // one when it is first asked for.
    state_->PrinterFont = convert.Font(value, true);
  }
  state_->Orientation = int32(u"Orientation", Int32(1));
  state_->GS1ElementStrings = boolean(u"GS1ElementStrings", false);
}

// Passes each value with its default, which a store may use to leave the key out. Apart from Font,
// the defaults have to match those in ReadProperties: if AutoSize had 2 here and 1 there, a 2 left
// out on saving would load as 1.
void BarCode::WriteProperties(platform::PropertyStore& store) {
  const platform::Surface& surface = host_.ControlSurface();
  // An empty reference is stored as nothing rather than as a font or surface alternative holding
  // null, so it equals the default passed with it.
  const auto object = [](const auto& reference) -> StoredValue {
    if (!reference) return std::monostate{};
    return reference;
  };
  store.WriteProperty(u"PrinterScaleMode", Int32(state_->PrinterScaleMode), Int32(7));
  store.WriteProperty(u"PrinterLineWidth", state_->PrinterLineWidth, 0.035);
  store.WriteProperty(u"PrinterBarcodeHeight", state_->PrinterBarcodeHeight, 1.3);
  store.WriteProperty(u"BarCodeStyle", Int32(state_->BarCodeStyle), Int16(0));
  store.WriteProperty(u"WideNarrowRatio", Int32(state_->WideNarrowRatio), Int32(3));
  store.WriteProperty(u"UseCheckCode", state_->UseCheckCode, false);
  store.WriteProperty(u"BarCodeInput", state_->BarCodeInput, std::u16string());
  store.WriteProperty(u"BarCodeOutput", state_->BarCodeOutput, std::u16string());
  store.WriteProperty(u"ValidInput", state_->ValidInput, false);
  store.WriteProperty(u"IncludeText", Int32(state_->IncludeText), Int32(0));
  store.WriteProperty(u"TextAlignment", Int32(state_->TextAlignment), Int32(0));
  store.WriteProperty(u"Add0ToInt25", state_->Add0ToInt25, true);
  store.WriteProperty(u"CodabarStart", Int32(state_->CodabarStart), Int32(0));
  store.WriteProperty(u"CodabarEnd", Int32(state_->CodabarEnd), Int32(1));
  store.WriteProperty(u"Code11CheckCharacters", Int32(state_->Code11CheckCharacters), Int32(0));
  store.WriteProperty(u"PrinterObj", object(state_->PrinterObj), std::monostate{});
  store.WriteProperty(u"DrawUpcEanStandard", state_->DrawUpcEanStandard, true);
  store.WriteProperty(u"Font", object(surface.GetFont()), std::monostate{});
  store.WriteProperty(u"ConvertUPCAtoE", state_->ConvertUPCAtoE, true);
  store.WriteProperty(u"ConvertUPCEtoA", state_->ConvertUPCEtoA, true);
  store.WriteProperty(u"UpcEanCountry", state_->UpcEanCountry, std::u16string());
  store.WriteProperty(u"CheckCode", state_->CheckCode, std::u16string());
  store.WriteProperty(u"BackColor", Int32(surface.BackColor()), Int32(16777215));
  store.WriteProperty(u"TextColor", Int32(surface.ForeColor()), Int16(0));
  store.WriteProperty(u"BarsColor", Int32(state_->BarsColor), Int16(0));
  // Borders go out in twips, not in the pixels the properties show. A 750 saved at 15 twips per
  // pixel is cut to 600 when read at 12, where 50 pixels is the limit.
  store.WriteProperty(u"BorderLeft", Int32(state_->BorderLeft), Int16(0));
  store.WriteProperty(u"BorderRight", Int32(state_->BorderRight), Int16(0));
  store.WriteProperty(u"BorderTop", Int32(state_->BorderTop), Int16(0));
  store.WriteProperty(u"BorderBottom", Int32(state_->BorderBottom), Int16(0));
  store.WriteProperty(u"AutoSize", Int32(state_->AutoSize), Int32(1));
  store.WriteProperty(u"Enabled", host_.Enabled(), true);
  store.WriteProperty(u"ISBNOutput", state_->ISBNOutput, std::u16string());
  // Calls the getter rather than reading the field, so saving a control whose printer font is
  // empty also creates that font and keeps it in the state.
  store.WriteProperty(u"PrinterFont", object(PrinterFont()), std::monostate{});
  store.WriteProperty(u"Orientation", Int32(state_->Orientation), Int32(1));
  // Written only when on, as the JSON store leaves defaults out: stored forms stay as they were.
  store.WriteProperty(u"GS1ElementStrings", state_->GS1ElementStrings, false);
}

} // namespace quorvel
