/*
 * Sets up a barcode control on an in-memory host and applies the command's settings, style and
 * input to it. The constructor prepares surface, clipboard and host, loads or initialises the
 * properties, shows the control and records its extent, which later builds start from. ChangeInput
 * relies on an earlier Build, and ReturnToNewExtent spares the next Build its first resize. The
 * free functions look up styles and formats by name and word the messages about the control's
 * state. A Session keeps only a reference to its options, so these must outlive it.
 */
#include "apps/quorvel/session.h"

#include "control/properties.h"
#include "core/text.h"
#include "core/units.h"
#include "headless/desktop_clipboard.h"
#include "headless/json_store.h"
#include "headless/memory_clipboard.h"
#include "platform/error.h"
#include "symbologies/styles.h"

#include <CLI/Error.hpp>
#include <cmath>

namespace quorvel::apps {

namespace {

// Splits at the first equals sign, so the value may hold more of them: "NAME=a=b" sets NAME to
// "a=b". An empty value is still handed to ParsePropertyValue.
void ApplySetting(BarCode& control, const std::string& setting) {
  const std::size_t equals = setting.find('=');
  if (equals == std::string::npos) throw Error("--set wants NAME=VALUE, not \"" + Shortened(setting) + "\"");
  const std::string name = setting.substr(0, equals);
  const PropertyInfo& property = RequireProperty(name);
  const PropertyValue value = ParsePropertyValue(property, setting.substr(equals + 1));
  WritePropertyByName(control, name, value);
}

// The drawing record is kept only for a vector picture: for a long input it costs about what the
// pixels do.
bool WritesVectorPicture(const CommandOptions& options) {
  if (options.output.empty()) return false;
  const auto format = AskedPictureFormat(options, options.output);
  return format && *format != platform::PictureFormat::kPng;
}

} // namespace

std::int32_t ParseStyle(const std::string& name) {
  if (const StyleInfo* style = FindStyleByName(name)) return style->number;
  std::string message = "unknown style \"" + Shortened(name) + "\"";
  const auto closest = ClosestStyles(name);
  // The first three characters of constant_name are cut off as a prefix: qv_UPC_A would be offered
  // as UPC_A.
  for (std::size_t i = 0; i < closest.size(); ++i)
    message += std::string(i == 0 ? "; did you mean " : ", ") + std::string(closest[i]->display_name) + " (" +
               std::string(closest[i]->constant_name.substr(3)) + ")";
  if (!closest.empty()) message += "?";
  throw CLI::ValidationError("--style", message + " (--list-styles shows them all)");
}

std::optional<platform::PictureFormat> AskedPictureFormat(const CommandOptions& options,
                                                          const std::string& path) {
  return options.format.empty() ? platform::PictureFormatOfPath(path)
                                : platform::PictureFormatNamed(options.format);
}

std::string StyleDisplayName(std::int32_t style) {
  const StyleInfo* info = FindStyle(style);
  return info ? std::string(info->display_name) : "style " + std::to_string(style);
}

Session::Session(const CommandOptions& options, std::shared_ptr<platform::Surface> printer)
    : options_(options) {
  // An inch has 1440 twips, so at 96 dpi a pixel is 15 twips.
  const auto twips_per_pixel = static_cast<float>(1440.0 / options.dpi);
  platform::MemoryHostOptions host_options{
      .twips_per_pixel_x = twips_per_pixel, .twips_per_pixel_y = twips_per_pixel, .keep_log = false};
  // Bare numbers are pixels; lengths with a unit are pixels at the screen's resolution.
  const auto twips = [&](const Length& length) {
    // Rounded to whole pixels before the change to twips: at 96 dpi, 10 mm are 37.8 pixels, so 38
    // pixels or 570 twips. A bare number is not rounded.
    const double pixels = length.HasUnit()
                              ? std::round(length.Millimetres() / kMillimetresPerInch * options.dpi)
                              : length.value;
    return static_cast<float>(pixels * twips_per_pixel);
  };
  if (options.width) host_options.width = width_twips_ = twips(*options.width);
  if (options.height) host_options.height = height_twips_ = twips(*options.height);
  std::unique_ptr<platform::Clipboard> clipboard;
  if (options.copy)
    clipboard = std::make_unique<platform::DesktopClipboard>();
  else
    clipboard = std::make_unique<platform::MemoryClipboard>();
  auto surface = platform::CreateControlSurface(twips_per_pixel, twips_per_pixel);
  // Set before the control exists, so that its first drawing can be recorded too. drawing_ is
  // declared before host_ and therefore destroyed after it, which keeps the observer alive as long
  // as the host that owns the surface.
  if (WritesVectorPicture(options)) surface->SetDrawingObserver(&drawing_);
  host_ = std::make_unique<platform::MemoryHost>(
      std::move(surface), platform::CreateMeasuringBox(twips_per_pixel, twips_per_pixel),
      std::move(clipboard), host_options);
  control_ = std::make_unique<BarCode>(*host_);
  host_->Attach(control_.get());
  control_->Initialize();
  if (options.load.empty()) {
    control_->InitProperties();
  } else {
    auto store = platform::JsonPropertyStore::Load(options.load);
    control_->ReadProperties(store);
    load_warnings_ = ValuesOutsideTheirConstants(*control_);
  }
  if (printer) control_->SetPrinterObj(std::move(printer));
  control_->Show();
  // Read back from the host after Show, so this is the extent the new control really has, whether
  // or not it is the one asked for.
  shown_width_ = host_->Width();
  shown_height_ = host_->Height();
}

void Session::Build(const std::optional<std::string>& input, const std::string& style_given) {
  const std::optional<std::string>& data = input ? input : options_.data;
  const std::string& style = style_given.empty() ? options_.style : style_given;
  // A first build still has the extent of the new control. Later ones put it back before the steps
  // run, so that the extent left by the previous input does not carry over.
  if (built_ && (host_->Width() != shown_width_ || host_->Height() != shown_height_))
    host_->ResizeControl(shown_width_, shown_height_);
  built_ = true;
  if (options_.gs1 || options_.gs1_lines) control_->SetGS1ElementStrings(true);
  // The steps run in the order of options_.steps, so a setting can act before or after the input
  // is read. A step that is no setting stands for style and input together: one call sets both, so
  // the new input is not first paired with the old style. With only one of them the other stays as
  // it is, and with neither the step does nothing.
  for (const Step& step : options_.steps) {
    if (step.kind == Step::kSetting) {
      ApplySetting(*control_, step.setting);
    } else if (!style.empty() && data) {
      control_->SetInputAndStyle(platform::FromUtf8(*data), ParseStyle(style));
    } else if (!style.empty()) {
      control_->SetBarCodeStyle(ParseStyle(style));
    } else if (data) {
      control_->SetBarCodeInput(platform::FromUtf8(*data));
    }
  }
  if (options_.demo) control_->SetDemoInput();
  // The settings may have changed the auto-size; the extent asked for is then the host's resize,
  // which a control without auto-size keeps and one with auto-size sets back along the barcode.
  if (options_.width || options_.height) {
    // An axis that was not asked for keeps the host's present extent: with only a width given, the
    // height stays as the steps left it.
    const float width = options_.width ? width_twips_ : host_->Width();
    const float height = options_.height ? height_twips_ : host_->Height();
    if (width != host_->Width() || height != host_->Height()) host_->ResizeControl(width, height);
  }
}

// Detaching the control keeps the resize from reaching it, so the old input is not drawn again. It
// must be attached again before the next Build, whose own extent check then finds nothing to do.
void Session::ReturnToNewExtent() {
  if (host_->Width() == shown_width_ && host_->Height() == shown_height_) return;
  // The next rebuild clears the picture before it draws: cleared now, nothing is kept through the
  // resize.
  host_->Attach(nullptr);
  host_->ControlSurface().Clear();
  host_->ResizeControl(shown_width_, shown_height_);
  host_->Attach(control_.get());
}

void Session::ChangeInput(const std::string& input) {
  control_->SetBarCodeInput(platform::FromUtf8(input));
}

// Does not test whether the input was rejected at all, so ask ValidInput first.
std::string RejectionMessage(const BarCode& control) {
  const ControlState& state = control.State();
  std::string message = StyleDisplayName(state.BarCodeStyle) + " rejects \"" +
                        Shortened(platform::ToUtf8(state.BarCodeInput)) + "\"";
  if (!state.RejectReason.empty()) message += ": it " + platform::ToUtf8(state.RejectReason);
  return message;
}

std::vector<std::string> ReadingNotes(const BarCode& control) {
  const ControlState& state = control.State();
  const StyleInfo* style = FindStyle(state.BarCodeStyle);
  if (!style || !state.ValidInput || (style->family != "ean-upc" && style->family != "ean-prefixed"))
    return {};
  const std::string input = platform::ToUtf8(state.BarCodeInput);
  const std::string output = platform::ToUtf8(state.BarCodeOutput);
  const std::size_t space = output.find(' ');
  const std::string number = output.substr(0, space);
  const std::string add_on = space == std::string::npos ? "" : output.substr(space + 1);
  std::vector<std::string> notes;
  // Taking as many characters off the end as the add-on has leaves the number as it was typed;
  // this counts on an input that ends in the add-on.
  const std::string given = input.substr(0, input.size() - add_on.size());
  // Only eleven digits are compared, so a check digit typed or left out makes no difference. The
  // UPC-E number 01234565 stands for 012345000065, whose first eleven digits differ from it, and
  // gets the note; 01234500006 agrees and gets none.
  if (state.BarCodeStyle == qv_UPC_A && number.compare(0, 11, given, 0, 11) != 0) {
    // Twelve characters are also the length of a whole UPC-A number, for instance when seven
    // digits and a five-digit add-on were read, so only then does the note point to --number.
    notes.push_back("UPC-A read \"" + input + "\" as the UPC-E number " + given +
                    (add_on.empty() ? "" : " with the add-on " + add_on) + ", which is the UPC-A number " +
                    number + (input.size() == 12 ? "; for the UPC-A number " + input + " use --number" : ""));
  } else if (!add_on.empty()) {
    notes.push_back(std::string(style->display_name) + " read \"" + input + "\" as the number " + number +
                    " with the " + std::to_string(add_on.size()) + "-digit add-on " + add_on);
  }
  return notes;
}

} // namespace quorvel::apps
