/*
 * Reports a built control as one JSON object. DumpJson writes the derived results from the
 * control's state and the host's size first, then gathers the readable properties in a nested
 * object, with ValueJson turning each variant value into JSON. The ordered JSON type keeps keys in
 * the order they are assigned, so moving a line here moves its key in the output.
 */
#include "apps/quorvel/dump.h"

#include "control/properties.h"
#include "core/text.h"
#include "symbologies/styles.h"

#include <nlohmann/json.hpp>

namespace quorvel::apps {

namespace {

using Json = nlohmann::ordered_json;

Json FontJson(const platform::Font& font) {
  return Json{{"Name", platform::ToUtf8(font.Name())},
              {"Size", font.Size()},
              {"Bold", font.Bold()},
              {"Italic", font.Italic()},
              {"Weight", font.Weight()},
              {"Underline", font.Underline()},
              {"Strikethrough", font.Strikethrough()}};
}

// The branch is chosen at compile time for each type the variant can hold. A type without a branch
// of its own reaches the last one and must convert to JSON by itself, or the build fails.
Json ValueJson(const PropertyValue& value) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, std::u16string>) {
          return platform::ToUtf8(v);
        } else if constexpr (std::is_same_v<T, platform::FontRef>) {
          return FontJson(*v);
        } else if constexpr (std::is_same_v<T, std::shared_ptr<const platform::Image>>) {
          // An image is reported by its size alone; the pixels are left out.
          return Json{{"Width", v->width}, {"Height", v->height}};
        } else if constexpr (std::is_same_v<T, std::shared_ptr<platform::Surface>>) {
          return "object";
        } else {
          return v;
        }
      },
      value);
}

} // namespace

std::string DumpJson(BarCode& control, bool indent) {
  const ControlState& state = control.State();
  const StyleInfo* style = FindStyle(state.BarCodeStyle);
  Json dump;
  dump["BarCodeStyle"] = state.BarCodeStyle;
  // A style number that is not in the table still gives the key, with null as its value, so
  // readers can count on it.
  dump["StyleName"] = style ? Json(std::string(style->constant_name)) : Json(nullptr);
  dump["BarCodeInput"] = platform::ToUtf8(state.BarCodeInput);
  dump["BarCodeOutput"] = platform::ToUtf8(state.BarCodeOutput);
  dump["CheckCode"] = platform::ToUtf8(state.CheckCode);
  dump["ISBNOutput"] = platform::ToUtf8(state.ISBNOutput);
  dump["UpcEanCountry"] = platform::ToUtf8(state.UpcEanCountry);
  dump["ValidInput"] = state.ValidInput;
  dump["RejectReason"] = platform::ToUtf8(state.RejectReason);
  dump["DisplayText"] = platform::ToUtf8(state.DisplayText);
  dump["Modules"] = platform::ToUtf8(state.Modules);
  dump["PrinterBarcodeWidth"] = state.PrinterBarcodeWidth;
  dump["Width"] = control.Host().Width();
  dump["Height"] = control.Host().Height();
  dump["LastValidInput"] = platform::ToUtf8(state.LastValidInput);
  dump["LastValidStyle"] = state.LastValidStyle;
  Json properties = Json::object();
  for (const PropertyInfo& property : Properties()) {
    // A property that cannot be read gets no key at all, unlike one that holds no value, which
    // appears as null.
    if (property.readable) properties[std::string(property.name)] = ValueJson(property.read(control));
  }
  dump["Properties"] = std::move(properties);
  // Invalid UTF-16 was replaced on conversion, so the dump never throws on text.
  return indent ? dump.dump(2) : dump.dump();
}

} // namespace quorvel::apps
