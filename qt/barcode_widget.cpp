/*
 * Puts the barcode control into a Qt widget. Property writes, mouse, size and screen events go
 * from Qt into control_; what the control asks for or announces comes back through Host, which
 * turns it into signals, size changes and repaints. The control draws on an off-screen surface
 * that Host owns, and paintEvent copies that picture to the screen. The extent is kept in twips,
 * and pixels are derived from it by the screen's resolution. Two flags in Host stop size and font
 * changes from running in circles. Guarded turns an Error from a property setter or a mouse event
 * into a logged warning.
 */
#include "qt/barcode_widget.h"

#include "control/properties.h"
#include "core/units.h"
#include "headless/cairo_surface.h"
#include "headless/json_store.h"
#include "platform/error.h"
#include "qt/host/convert.h"
#include "qt/host/painter_surface.h"
#include "qt/host/qt_clipboard.h"
#include "qt/host/settings_store.h"

#include <QEvent>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMetaType>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSettings>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace quorvel::qt {

using platform::qt::FromQColor;
using platform::qt::FromQFont;
using platform::qt::ToQColor;
using platform::qt::ToQFont;
using platform::qt::ToQString;
using platform::qt::ToU16;

namespace {

// 4800 twips at 15 to the pixel give 320. The upper limit of 100000 keeps the cast to int defined
// for any finite extent, however large.
int Pixels(double twips, double twips_per_pixel) {
  return static_cast<int>(std::clamp(RoundHalfEven(twips / twips_per_pixel), 0.0, 1e5));
}

// The host's button codes: 1 left, 2 right, 4 middle; shift codes: 1 Shift, 2 Ctrl, 4 Alt.
std::int16_t ButtonCode(Qt::MouseButtons buttons) {
  // The codes add up, so left and right held together give 3. Any other button adds nothing and
  // gives 0 on its own.
  std::int16_t code = 0;
  if (buttons & Qt::LeftButton) code |= 1;
  if (buttons & Qt::RightButton) code |= 2;
  if (buttons & Qt::MiddleButton) code |= 4;
  return code;
}

std::int16_t ShiftCode(Qt::KeyboardModifiers modifiers) {
  // Shift and Alt together give 5; other modifiers are dropped.
  std::int16_t code = 0;
  if (modifiers & Qt::ShiftModifier) code |= 1;
  if (modifiers & Qt::ControlModifier) code |= 2;
  if (modifiers & Qt::AltModifier) code |= 4;
  return code;
}

// A number becomes one of the control's enumerations only where it is one of its constants, so
// that QObject::setProperty("Orientation", 45) answers false and changes nothing, as a name that
// is none of the constants always did. Registered once, for every enumeration property.
void RegisterEnumerationConversions(const QMetaObject& meta) {
  // Converters are registered for the whole process and not for one widget, so a second widget
  // must not register them again.
  static std::once_flag once;
  std::call_once(once, [&meta] {
    const QMetaType numbers[] = {QMetaType::fromType<int>(), QMetaType::fromType<uint>(),
                                 QMetaType::fromType<qlonglong>(), QMetaType::fromType<qulonglong>(),
                                 QMetaType::fromType<double>()};
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
      const QMetaProperty property = meta.property(i);
      const PropertyInfo* info = FindProperty(property.name());
      // Both sides have to agree: an enumeration to Qt and one in the control's property table.
      // Anything else keeps Qt's usual conversions.
      if (!property.isEnumType() || !info || info->type != PropertyType::kEnumeration) continue;
      // The converters keep only a view of this name, so its characters have to outlive every
      // later conversion.
      const std::string_view enumeration = info->enumeration;
      for (const QMetaType from : numbers) {
        // The result is written through an int pointer, so the property enumerations must have the
        // size of an int.
        QMetaType::registerConverterFunction(
            [from, enumeration](const void* source, void* target) {
              double number = 0;
              // All source types are compared as double, so 2.0 matches a constant 2 while 2.5
              // matches none and is refused instead of being cut to 2.
              if (!QMetaType::convert(from, source, QMetaType::fromType<double>(), &number)) return false;
              for (const EnumConstant& constant : EnumConstants(enumeration))
                if (number == constant.value) {
                  *static_cast<int*>(target) = constant.value;
                  return true;
                }
              return false;
            },
            from, property.metaType());
      }
    }
  });
}

} // namespace

// The control's side of the widget: it answers the control's questions about size, screen and
// surfaces and passes its announcements on. It also holds the extent in twips, which is the true
// size; the widget's pixels are only its rounded form.
class BarCodeWidget::Host : public platform::ControlHost {
public:
  explicit Host(BarCodeWidget& widget) : widget_(widget) {
    // The ratio comes first because both resolutions use it. They count twips to a device pixel:
    // 1440 / 96 is 15 at ratio 1, and 7.5 at ratio 2.
    ratio_ = DeviceRatio();
    tppx_ = kTwipsPerInch / (widget.logicalDpiX() * ratio_);
    tppy_ = kTwipsPerInch / (widget.logicalDpiY() * ratio_);
    surface_ = platform::CreateControlSurface(tppx_, tppy_);
    box_ = platform::CreateMeasuringBox(tppx_, tppy_);
    // width_ and height_ already hold their initial values here, so the surface starts with the
    // designed extent.
    surface_->SetExtent(width_, height_);
  }

  void PropertyChanged(std::u16string_view key) override {
    const QString name = ToQString(key);
    emit widget_.hostNotification("PropertyChanged " + name);
    // The widget's own font follows the control's, so that QWidget::font() and barcodeFont()
    // agree.
    if (name == u"Font") SyncWidgetFont();
    if (name == u"AutoSize") widget_.FollowAutoSize();
    if (name == u"Enabled") return;                             // the widget's EnabledChange says so
    const QMetaObject* meta = &BarCodeWidget::staticMetaObject; // not a subclass's
    // Starting at propertyOffset leaves out the properties QWidget brings along. The control's key
    // is matched without regard to case, and the signal of the matching writable property is
    // raised directly, so its listeners have run before the control goes on.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
      const QMetaProperty property = meta->property(i);
      if (property.isWritable() && name.compare(QLatin1String(property.name()), Qt::CaseInsensitive) == 0) {
        property.notifySignal().invoke(&widget_, Qt::DirectConnection);
        return;
      }
    }
  }

  bool CanPropertyChange(std::u16string_view key) override {
    const QString name = ToQString(key);
    emit widget_.hostNotification("CanPropertyChange " + name);
    return widget_.canPropertyChange(name);
  }

  void RaiseEvent(const platform::Event& event) override {
    // Each event type is translated to the signal of the same name. A type without a branch here
    // would compile and raise nothing, so a new event needs its own line.
    std::visit(
        [this](const auto& e) {
          using T = std::decay_t<decltype(e)>;
          BarCodeWidget& w = widget_;
          if constexpr (std::is_same_v<T, platform::BarcodeStyleChange>)
            emit w.BarcodeStyleChange(e.OldStyle);
          else if constexpr (std::is_same_v<T, platform::BarcodeInputChange>)
            emit w.BarcodeInputChange(ToQString(e.OldInput));
          else if constexpr (std::is_same_v<T, platform::AutoSizeChange>)
            emit w.AutoSizeChange(e.OldAutoSize);
          else if constexpr (std::is_same_v<T, platform::InvalidInput>)
            emit w.InvalidInput(ToQString(e.LastValidInput), e.LastValidStyle);
          else if constexpr (std::is_same_v<T, platform::Click>)
            emit w.Click();
          else if constexpr (std::is_same_v<T, platform::DblClick>)
            emit w.DblClick();
          else if constexpr (std::is_same_v<T, platform::MouseDown>)
            emit w.MouseDown(e.Button, e.Shift, e.x, e.y);
          else if constexpr (std::is_same_v<T, platform::MouseMove>)
            emit w.MouseMove(e.Button, e.Shift, e.x, e.y);
          else if constexpr (std::is_same_v<T, platform::MouseUp>)
            emit w.MouseUp(e.Button, e.Shift, e.x, e.y);
        },
        event);
  }

  float Width() const override { return width_; }
  float Height() const override { return height_; }
  // Width and height each count as a full change of extent, so a caller that sets both makes the
  // widget and the control resize twice.
  void SetWidth(float twips) override {
    width_ = twips;
    ExtentChanged();
  }
  void SetHeight(float twips) override {
    height_ = twips;
    ExtentChanged();
  }

  void Refresh() override {
    emit widget_.hostNotification("Refresh");
    surface_->Refresh();
    // This only asks Qt for a paint event; the drawing follows later, while OutputsChanged below
    // is emitted at once.
    widget_.update();
    emit widget_.OutputsChanged(); // every build draws a new picture, whatever else it changed
  }

  bool Enabled() const override { return widget_.isEnabled(); }
  // Qt answers a real change with an EnabledChange event, and changeEvent emits EnabledChanged
  // from there.
  void SetEnabled(bool enabled) override { widget_.setEnabled(enabled); }
  float ScreenTwipsPerPixelX() const override { return static_cast<float>(tppx_); }
  float ScreenTwipsPerPixelY() const override { return static_cast<float>(tppy_); }
  platform::WindowSurface& ControlSurface() override { return *surface_; }
  platform::Surface& MeasuringBox() override { return *box_; }
  platform::Clipboard& SystemClipboard() override { return clipboard_; }

  // The control needs the host for its own construction, so the host learns of the control only
  // afterwards. Until then control_ is null and size changes are not passed on.
  void Attach(BarCode* control) { control_ = control; }

  // The widget's size in its own (device-independent) pixels; the control draws on the device's.
  QSize PixelSize() const { return {Pixels(width_, tppx_ * ratio_), Pixels(height_, tppy_ * ratio_)}; }
  double Ratio() const { return ratio_; }

  // Another size given from outside: a layout's, a user's.
  void WidgetResized(QSize size) {
    // A size the control set itself is not a new one. The comparison also protects the exact
    // twips: at 15 to the pixel, 4807 twips show as 320 pixels, and taking those back would turn
    // them into 4800.
    if (resizing_widget_ || size == PixelSize()) return;
    width_ = static_cast<float>(size.width() * tppx_ * ratio_);
    height_ = static_cast<float>(size.height() * tppy_ * ratio_);
    // The widget already has this size, so only the surface and the control are told.
    // ExtentChanged would resize the widget once more.
    surface_->SetExtent(width_, height_);
    emit widget_.hostNotification("Resize");
    if (control_) control_->Resize();
  }

  // A screen of other dots per inch or device pixels: new surfaces of its pixels, the same
  // colours and font.
  bool ScreenChanged() {
    if (!control_) return false;
    const double ratio = DeviceRatio();
    const double tppx = kTwipsPerInch / (widget_.logicalDpiX() * ratio);
    const double tppy = kTwipsPerInch / (widget_.logicalDpiY() * ratio);
    // The same screen gives exactly the same quotients, so plain equality will do. This is the
    // usual way out, since every showing of the widget comes through here.
    if (tppx == tppx_ && tppy == tppy_ && ratio == ratio_) return false;
    ratio_ = ratio;
    auto surface = platform::CreateControlSurface(tppx, tppy);
    // A new surface knows nothing of the old one, so colours and font are carried over while the
    // old one still exists.
    surface->SetBackColor(surface_->BackColor());
    surface->SetForeColor(surface_->ForeColor());
    surface->SetFont(surface_->GetFont());
    tppx_ = tppx;
    tppy_ = tppy;
    surface_ = std::move(surface);
    box_ = platform::CreateMeasuringBox(tppx_, tppy_);
    // Runs after both surfaces are replaced, so that the control starts again on the new ones. The
    // twips have not changed; ExtentChanged then works out their pixels anew. Going from ratio 1
    // to 2, the widget stays 320 wide while the surface gets 640 device pixels.
    control_->Initialize();
    ExtentChanged();
    return true;
  }

  void SyncWidgetFont() {
    // Setting the widget's font raises a FontChange event. The flag tells changeEvent that the
    // font came from the control, so it is not written back.
    const QScopedValueRollback<bool> syncing(syncing_font_, true);
    widget_.QWidget::setFont(ToQFont(*surface_->GetFont()));
  }
  bool SyncingFont() const { return syncing_font_; }

  // The printer given by the program, null if there is none. setPrinterScaleMode looks here to
  // decide whether it has to lend the control a converter.
  std::shared_ptr<platform::Surface> printer;

private:
  void ExtentChanged() {
    surface_->SetExtent(width_, height_);
    {
      // resize may call resizeEvent before it returns, and WidgetResized must then stand aside.
      // The flag is restored at the end of the block, even after an exception, and thus before the
      // control is told.
      const QScopedValueRollback<bool> resizing(resizing_widget_, true);
      widget_.resize(PixelSize());
      widget_.updateGeometry();
    }
    emit widget_.hostNotification("Resize");
    if (control_) control_->Resize();
  }

  double DeviceRatio() const {
    const double ratio = widget_.devicePixelRatioF();
    // The ratio is multiplied into a divisor, so zero, a negative value or one that is not finite
    // would spoil every size; 1 is used instead.
    return ratio > 0 && std::isfinite(ratio) ? ratio : 1.0;
  }

  BarCodeWidget& widget_;
  BarCode* control_ = nullptr;
  double ratio_ = 1;
  // Twips to one device pixel. One pixel of the widget is ratio_ times as many, which is why
  // PixelSize multiplies by it.
  double tppx_ = 15, tppy_ = 15;
  float width_ = 4800; // the designed extent of a new control
  float height_ = 3600;
  std::unique_ptr<platform::CairoSurface> surface_;
  std::unique_ptr<platform::CairoSurface> box_;
  platform::qt::QtClipboard clipboard_;
  bool resizing_widget_ = false;
  bool syncing_font_ = false;
};

// host_ is made first because control_ takes a reference to it. It asks the widget for its
// resolution straight away, which is possible since the QWidget base is complete by then.
BarCodeWidget::BarCodeWidget(QWidget* parent) : QWidget(parent), host_(std::make_unique<Host>(*this)) {
  RegisterEnumerationConversions(staticMetaObject);
  // Qt no longer clears the background, so paintEvent has to cover every pixel of the widget
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true); // the control hears the mouse move without a button down as well
  control_ = std::make_unique<BarCode>(*host_);
  // Attached before Initialize, so that size changes made from there on reach the control.
  host_->Attach(control_.get());
  control_->Initialize();
  control_->InitProperties();
  host_->SyncWidgetFont();
  // The resize event that may follow finds the size equal to PixelSize and changes nothing.
  resize(host_->PixelSize());
  FollowAutoSize();
}

// Defined here because Host is a complete type only in this file, and unique_ptr needs that to
// delete it. control_ refers to the host, so the order of the members in the class must have it
// destroyed first.
BarCodeWidget::~BarCodeWidget() = default;

BarCode& BarCodeWidget::control() {
  return *control_;
}
const BarCode& BarCodeWidget::control() const {
  return *control_;
}

// A setter called by Qt has no way to report a failure, so an Error ends here as a warning with
// the property's name. Only Error is caught; other exceptions go on to the caller.
template <typename Write> void BarCodeWidget::Guarded(const char* property, Write write) {
  try {
    write();
  } catch (const Error& e) {
    qWarning("BarCodeWidget: %s not written: %s", property, e.what());
  }
}

// The name serves as text for the warning only. The lambda captures by reference, which is fine
// because Guarded runs it before it returns.
#define QV_WRITE(name, expr) Guarded(#name, [&] { expr; })
// A write that the other doors check (an enumeration, a printer length) is checked alike here: a
// value they refuse leaves the property as it was.
#define QV_CHECKED_WRITE(name, value, expr)                                                                  \
  Guarded(#name, [&] {                                                                                       \
    CheckPropertyValue(RequireProperty(#name), value);                                                       \
    expr;                                                                                                    \
  })

bool BarCodeWidget::Add0ToInt25() const {
  return control_->Add0ToInt25();
}
void BarCodeWidget::setAdd0ToInt25(bool add) {
  QV_WRITE(Add0ToInt25, control_->SetAdd0ToInt25(add));
}
// A form may have brought in a number that is none of the constants. The cast hands it on
// unchanged, so a switch over the result needs a default.
BarCodeWidget::bcAutoSize BarCodeWidget::AutoSize() const {
  return static_cast<bcAutoSize>(control_->AutoSize());
}
void BarCodeWidget::setAutoSize(bcAutoSize mode) {
  QV_CHECKED_WRITE(AutoSize, PropertyValue(static_cast<std::int32_t>(mode)), control_->SetAutoSize(mode));
}
QColor BarCodeWidget::BackColor() const {
  return ToQColor(control_->BackColor());
}
void BarCodeWidget::setBackColor(const QColor& colour) {
  QV_WRITE(BackColor, control_->SetBackColor(FromQColor(colour)));
}
QString BarCodeWidget::BarCodeInput() const {
  return ToQString(control_->BarCodeInput());
}
void BarCodeWidget::setBarCodeInput(const QString& input) {
  QV_WRITE(BarCodeInput, control_->SetBarCodeInput(ToU16(input)));
}
QString BarCodeWidget::BarCodeOutput() const {
  return ToQString(control_->BarCodeOutput());
}
BarCodeWidget::bcBarCodeStyle BarCodeWidget::BarCodeStyle() const {
  return static_cast<bcBarCodeStyle>(control_->BarCodeStyle());
}
void BarCodeWidget::setBarCodeStyle(bcBarCodeStyle style) {
  QV_CHECKED_WRITE(BarCodeStyle, PropertyValue(static_cast<std::int32_t>(style)),
                   control_->SetBarCodeStyle(style));
}
QColor BarCodeWidget::BarsColor() const {
  return ToQColor(control_->BarsColor());
}
void BarCodeWidget::setBarsColor(const QColor& colour) {
  QV_WRITE(BarsColor, control_->SetBarsColor(FromQColor(colour)));
}
int BarCodeWidget::BorderBottom() const {
  return control_->BorderBottom();
}
void BarCodeWidget::setBorderBottom(int pixels) {
  QV_WRITE(BorderBottom, control_->SetBorderBottom(pixels));
}
int BarCodeWidget::BorderLeft() const {
  return control_->BorderLeft();
}
void BarCodeWidget::setBorderLeft(int pixels) {
  QV_WRITE(BorderLeft, control_->SetBorderLeft(pixels));
}
int BarCodeWidget::BorderRight() const {
  return control_->BorderRight();
}
void BarCodeWidget::setBorderRight(int pixels) {
  QV_WRITE(BorderRight, control_->SetBorderRight(pixels));
}
int BarCodeWidget::BorderTop() const {
  return control_->BorderTop();
}
void BarCodeWidget::setBorderTop(int pixels) {
  QV_WRITE(BorderTop, control_->SetBorderTop(pixels));
}
QString BarCodeWidget::CheckCode() const {
  return ToQString(control_->CheckCode());
}
BarCodeWidget::bcCodabar BarCodeWidget::CodabarEnd() const {
  return static_cast<bcCodabar>(control_->CodabarEnd());
}
void BarCodeWidget::setCodabarEnd(bcCodabar end) {
  QV_CHECKED_WRITE(CodabarEnd, PropertyValue(static_cast<std::int32_t>(end)), control_->SetCodabarEnd(end));
}
BarCodeWidget::bcCodabar BarCodeWidget::CodabarStart() const {
  return static_cast<bcCodabar>(control_->CodabarStart());
}
void BarCodeWidget::setCodabarStart(bcCodabar start) {
  QV_CHECKED_WRITE(CodabarStart, PropertyValue(static_cast<std::int32_t>(start)),
                   control_->SetCodabarStart(start));
}
BarCodeWidget::bcC11nc BarCodeWidget::Code11CheckCharacters() const {
  return static_cast<bcC11nc>(control_->Code11CheckCharacters());
}
void BarCodeWidget::setCode11CheckCharacters(bcC11nc count) {
  QV_CHECKED_WRITE(Code11CheckCharacters, PropertyValue(static_cast<std::int32_t>(count)),
                   control_->SetCode11CheckCharacters(count));
}
bool BarCodeWidget::ConvertUPCAtoE() const {
  return control_->ConvertUPCAtoE();
}
void BarCodeWidget::setConvertUPCAtoE(bool convert) {
  QV_WRITE(ConvertUPCAtoE, control_->SetConvertUPCAtoE(convert));
}
bool BarCodeWidget::ConvertUPCEtoA() const {
  return control_->ConvertUPCEtoA();
}
void BarCodeWidget::setConvertUPCEtoA(bool convert) {
  QV_WRITE(ConvertUPCEtoA, control_->SetConvertUPCEtoA(convert));
}
bool BarCodeWidget::DrawUpcEanStandard() const {
  return control_->DrawUpcEanStandard();
}
void BarCodeWidget::setDrawUpcEanStandard(bool draw) {
  QV_WRITE(DrawUpcEanStandard, control_->SetDrawUpcEanStandard(draw));
}
bool BarCodeWidget::GS1ElementStrings() const {
  return control_->GS1ElementStrings();
}
void BarCodeWidget::setGS1ElementStrings(bool on) {
  QV_WRITE(GS1ElementStrings, control_->SetGS1ElementStrings(on));
}
void BarCodeWidget::setControlEnabled(bool enabled) {
  QV_WRITE(Enabled, control_->SetEnabled(enabled));
}
QFont BarCodeWidget::barcodeFont() const {
  return ToQFont(*control_->Font());
}
void BarCodeWidget::setBarcodeFont(const QFont& font) {
  QV_WRITE(Font, control_->SetFont(FromQFont(font)));
}
BarCodeWidget::bcTxToPrint BarCodeWidget::IncludeText() const {
  return static_cast<bcTxToPrint>(control_->IncludeText());
}
void BarCodeWidget::setIncludeText(bcTxToPrint which) {
  QV_CHECKED_WRITE(IncludeText, PropertyValue(static_cast<std::int32_t>(which)),
                   control_->SetIncludeText(which));
}
QString BarCodeWidget::ISBNOutput() const {
  return ToQString(control_->ISBNOutput());
}
BarCodeWidget::bcOrientation BarCodeWidget::Orientation() const {
  return static_cast<bcOrientation>(control_->Orientation());
}
void BarCodeWidget::setOrientation(bcOrientation orientation) {
  QV_CHECKED_WRITE(Orientation, PropertyValue(static_cast<std::int32_t>(orientation)),
                   control_->SetOrientation(orientation));
}
QImage BarCodeWidget::Picture() const {
  // The control may have no picture; the caller then gets a null QImage, to be tested with
  // isNull().
  const auto picture = control_->Picture();
  return picture ? platform::qt::ToQImage(*picture) : QImage();
}
double BarCodeWidget::PrinterBarcodeHeight() const {
  return control_->PrinterBarcodeHeight();
}
void BarCodeWidget::setPrinterBarcodeHeight(double height) {
  // The value is checked as the double that was passed and narrowed to float only for the write.
  QV_CHECKED_WRITE(PrinterBarcodeHeight, PropertyValue(height),
                   control_->SetPrinterBarcodeHeight(static_cast<float>(height)));
}
double BarCodeWidget::PrinterBarcodeWidth() const {
  return control_->PrinterBarcodeWidth();
}
QFont BarCodeWidget::PrinterFont() const {
  return ToQFont(*control_->PrinterFont());
}
void BarCodeWidget::setPrinterFont(const QFont& font) {
  Guarded("PrinterFont", [&] {
    // If this throws, the signal below is skipped, so listeners hear only of a font that was
    // really set.
    control_->SetPrinterFont(FromQFont(font));
    emit PrinterFontChanged(); // the control gives no notification for it
  });
}
double BarCodeWidget::PrinterLineWidth() const {
  return control_->PrinterLineWidth();
}
void BarCodeWidget::setPrinterLineWidth(double width) {
  QV_CHECKED_WRITE(PrinterLineWidth, PropertyValue(width),
                   control_->SetPrinterLineWidth(static_cast<float>(width)));
}
BarCodeWidget::bcScaleModeConstants BarCodeWidget::PrinterScaleMode() const {
  return static_cast<bcScaleModeConstants>(control_->PrinterScaleMode());
}
void BarCodeWidget::setPrinterScaleMode(bcScaleModeConstants unit) {
  Guarded("PrinterScaleMode", [&] {
    // Checked before anything is attached, so a refused unit leaves the printer object alone.
    CheckPropertyValue(RequireProperty("PrinterScaleMode"), PropertyValue(static_cast<std::int32_t>(unit)));
    if (host_->printer) {
      control_->SetPrinterScaleMode(unit);
      return;
    }
    // The real units convert alike on any device; a page of one pixel lends its conversion.
    QImage page(1, 1, QImage::Format_RGB32);
    // page lives only as long as this call, so the control must not keep the converter. Both ways
    // out take it off again, and the error is then rethrown for Guarded to report. Null is the
    // right value to go back to, since this part is reached only without a printer.
    auto converter = std::make_shared<platform::qt::PainterSurface>(page, "the unit converter");
    control_->SetPrinterObj(converter);
    try {
      control_->SetPrinterScaleMode(unit);
    } catch (...) {
      control_->SetPrinterObj(nullptr);
      throw;
    }
    control_->SetPrinterObj(nullptr);
  });
}
BarCodeWidget::bcAlignment BarCodeWidget::TextAlignment() const {
  return static_cast<bcAlignment>(control_->TextAlignment());
}
void BarCodeWidget::setTextAlignment(bcAlignment alignment) {
  QV_CHECKED_WRITE(TextAlignment, PropertyValue(static_cast<std::int32_t>(alignment)),
                   control_->SetTextAlignment(alignment));
}
QColor BarCodeWidget::TextColor() const {
  return ToQColor(control_->TextColor());
}
void BarCodeWidget::setTextColor(const QColor& colour) {
  QV_WRITE(TextColor, control_->SetTextColor(FromQColor(colour)));
}
QString BarCodeWidget::UpcEanCountry() const {
  return ToQString(control_->UpcEanCountry());
}
bool BarCodeWidget::UseCheckCode() const {
  return control_->UseCheckCode();
}
void BarCodeWidget::setUseCheckCode(bool use) {
  QV_WRITE(UseCheckCode, control_->SetUseCheckCode(use));
}
bool BarCodeWidget::ValidInput() const {
  return control_->ValidInput();
}
BarCodeWidget::BcWNRatio BarCodeWidget::WideNarrowRatio() const {
  return static_cast<BcWNRatio>(control_->WideNarrowRatio());
}
void BarCodeWidget::setWideNarrowRatio(BcWNRatio ratio) {
  QV_CHECKED_WRITE(WideNarrowRatio, PropertyValue(static_cast<std::int32_t>(ratio)),
                   control_->SetWideNarrowRatio(ratio));
}

#undef QV_WRITE

void BarCodeWidget::setPrinterObj(std::shared_ptr<platform::Surface> printer) {
  // The host takes its copy before the pointer is moved on; the other way round it would be left
  // with null. Passing null takes the printer away, and setPrinterScaleMode then goes back to its
  // converter.
  host_->printer = printer;
  control_->SetPrinterObj(std::move(printer));
}

void BarCodeWidget::SetInputAndStyle(const QString& input, bcBarCodeStyle style) {
  // Not guarded, unlike the property setters: an error of the control reaches the caller. The same
  // goes for the calls that follow, down to BarcodePrint.
  control_->SetInputAndStyle(ToU16(input), style);
}
void BarCodeWidget::SetDemoInput() {
  control_->SetDemoInput();
}
void BarCodeWidget::CopyToClipboard() {
  control_->CopyToClipboard();
}
void BarCodeWidget::BarcodePrint(float x, float y, const QString& input, int style, float height,
                                 float line_width, int ratio) {
  control_->BarcodePrint(x, y, ToU16(input), style, height, line_width, ratio);
}

void BarCodeWidget::readProperties(platform::PropertyStore& store) {
  // What was read is shown even when a later key does not convert.
  struct AfterwardsInAnyCase {
    BarCodeWidget& widget;
    // Runs on leaving readProperties, by return or by exception. The font and size policy are
    // brought in line first, then the barcode is rebuilt, and only then do the signals go out, so
    // that listeners read finished values.
    ~AfterwardsInAnyCase() {
      widget.host_->SyncWidgetFont();
      widget.FollowAutoSize();
      // The guard is needed here because an Error that left a destructor would end the program.
      widget.Guarded("the properties read", [this] { widget.control_->RebuildBarcode(); });
      const QMetaObject* meta = &BarCodeWidget::staticMetaObject;
      // Every writable property is announced, whether or not it changed, since no record is kept
      // of which keys the store held.
      for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        if (const QMetaProperty property = meta->property(i);
            property.isWritable() && property.hasNotifySignal())
          property.notifySignal().invoke(&widget, Qt::DirectConnection);
    }
  } afterwards{*this};
  // An error from here reaches the caller, but only after the work above is done, so the widget
  // then shows the part that was read.
  control_->ReadProperties(store);
}

void BarCodeWidget::writeProperties(platform::PropertyStore& store) {
  control_->WriteProperties(store);
}

void BarCodeWidget::readSettings(QSettings& settings, const QString& group) {
  // The store covers one group of the settings, so several widgets can share a QSettings under
  // different group names.
  platform::qt::SettingsPropertyStore store(settings, ToU16(group));
  readProperties(store);
}

void BarCodeWidget::writeSettings(QSettings& settings, const QString& group) {
  platform::qt::SettingsPropertyStore store(settings, ToU16(group));
  writeProperties(store);
}

void BarCodeWidget::loadForm(const QString& path) {
  // Loaded before the widget is touched: if this throws, the properties stay as they were.
  auto store = platform::JsonPropertyStore::Load(path.toStdString());
  readProperties(store);
  // Kept as the control keeps them, as the command's --load warns of them.
  for (const std::string& warning : ValuesOutsideTheirConstants(*control_))
    qWarning("BarCodeWidget: %s: %s", qUtf8Printable(path), warning.c_str());
}

void BarCodeWidget::saveForm(const QString& path) {
  platform::JsonPropertyStore store(path.toStdString());
  // The store is filled completely before Save is called, so an error while writing properties
  // never gets as far as saving half a form.
  writeProperties(store);
  store.Save(path.toStdString());
}

QSize BarCodeWidget::sizeHint() const {
  // The hint is the present extent, so a layout with room to spare leaves the control at its own
  // size.
  return host_->PixelSize();
}

QSize BarCodeWidget::minimumSizeHint() const {
  // When the control sizes itself, its extent is the least it can do with, and a layout must not
  // squeeze it. Otherwise the user decides, down to 16 pixels each way.
  if (control_->AutoSize() != quorvel::qv_NoAutoSize) return host_->PixelSize();
  return {16, 16};
}

double BarCodeWidget::twipsPerPixelX() const {
  // Counted by device pixels, so at 96 dpi and a ratio of 2 this is 7.5 and not 15.
  return host_->ScreenTwipsPerPixelX();
}
double BarCodeWidget::twipsPerPixelY() const {
  return host_->ScreenTwipsPerPixelY();
}

bool BarCodeWidget::canPropertyChange(const QString&) {
  return true;
}

void BarCodeWidget::FollowAutoSize() {
  // With auto-sizing the control picks its own length, so layouts are told to keep their hands off
  // it; without it they may stretch or shrink the widget.
  if (control_->AutoSize() == quorvel::qv_NoAutoSize)
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  else
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  updateGeometry();
}

void BarCodeWidget::UpdateScreenResolution() {
  Guarded("the screen's resolution", [&] { host_->ScreenChanged(); });
}

bool BarCodeWidget::event(QEvent* event) {
  // Handled before the base class, so the surfaces already fit the new screen when Qt goes on with
  // the event.
  if (event->type() == QEvent::ScreenChangeInternal) UpdateScreenResolution();
  return QWidget::event(event);
}

void BarCodeWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    emit EnabledChanged();
  } else if (event->type() == QEvent::FontChange && !host_->SyncingFont()) {
    // A change that did not come from the control was made on the widget or inherited from its
    // parent, and becomes the barcode's font. Equal fonts are not written again, and the echo of
    // this write is stopped by SyncingFont.
    auto font = FromQFont(QWidget::font());
    if (!(*font == *control_->Font())) setBarcodeFont(QWidget::font());
  }
}

void BarCodeWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only a widget on its screen knows that screen's pixels for sure.
  UpdateScreenResolution();
  // Shown only after the resolution has been settled, so the picture is made for the pixels of
  // this screen.
  Guarded("the picture", [&] { control_->Show(); });
}

void BarCodeWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Guarded("the extent", [&] { host_->WidgetResized(size()); });
}

void BarCodeWidget::paintEvent(QPaintEvent*) {
  // Comes before the image is fetched, so that whatever the control draws now is part of this
  // frame.
  control_->Paint();
  QPainter painter(this);
  // A widget larger than a picture may be shows its back colour rather than ending the program.
  QImage picture;
  try {
    picture = platform::qt::ToQImage(host_->ControlSurface().GetImage());
  } catch (const Error& e) {
    // The picture stays null and its size counts as zero, so the first fill below covers the whole
    // widget with the back colour.
    qWarning("BarCodeWidget: nothing drawn: %s", e.what());
  }
  // Drawn at the device's pixels: one pixel of the picture is one of the screen.
  picture.setDevicePixelRatio(host_->Ratio());
  painter.drawImage(0, 0, picture);
  // Beyond the picture, should a layout give more room than the control drew on.
  const QColor back = ToQColor(control_->BackColor());
  // A picture of 320 by 240 in a widget of 400 by 300 leaves a strip 80 wide over the full height
  // on the right, and one of 320 by 60 below the picture. The two do not overlap, and together
  // with the picture they cover everything.
  const QSizeF drawn = picture.deviceIndependentSize();
  if (drawn.width() < width())
    painter.fillRect(QRectF(drawn.width(), 0, width() - drawn.width(), height()), back);
  if (drawn.height() < height())
    painter.fillRect(QRectF(0, drawn.height(), drawn.width(), height() - drawn.height()), back);
}

namespace {

struct ControlPoint {
  float x, y;
};

// The surface's pixels are the device's, ratio of them to one of the widget's.
ControlPoint InControlScale(platform::Surface& surface, QPointF position, double ratio) {
  // Qt's position is multiplied up to device pixels and then converted to the surface's current
  // unit: 10 at ratio 2 is device pixel 20, which is 150 twips at 7.5 to the pixel.
  const std::int32_t unit = surface.ScaleMode();
  return {static_cast<float>(surface.ScaleX(position.x() * ratio, platform::kUnitPixels, unit)),
          static_cast<float>(surface.ScaleY(position.y() * ratio, platform::kUnitPixels, unit))};
}

} // namespace

void BarCodeWidget::mousePressEvent(QMouseEvent* event) {
  const ControlPoint at = InControlScale(host_->ControlSurface(), event->position(), host_->Ratio());
  Guarded("MouseDown", [&] {
    control_->HostMouseDown(ButtonCode(event->button()), ShiftCode(event->modifiers()), at.x, at.y);
  });
}

void BarCodeWidget::mouseMoveEvent(QMouseEvent* event) {
  const ControlPoint at = InControlScale(host_->ControlSurface(), event->position(), host_->Ratio());
  Guarded("MouseMove", [&] {
    // A move is caused by no button, so the buttons held down are passed, which may be none or
    // several. Press and release pass the one button that changed.
    control_->HostMouseMove(ButtonCode(event->buttons()), ShiftCode(event->modifiers()), at.x, at.y);
  });
}

void BarCodeWidget::mouseReleaseEvent(QMouseEvent* event) {
  const ControlPoint at = InControlScale(host_->ControlSurface(), event->position(), host_->Ratio());
  // Read and cleared in one step before the control is called, so an error there cannot leave the
  // flag set for the next click.
  const bool after_double_click = std::exchange(double_clicked_, false);
  Guarded("MouseUp", [&] {
    // The click follows the MouseUp. If this call throws, no click is raised.
    control_->HostMouseUp(ButtonCode(event->button()), ShiftCode(event->modifiers()), at.x, at.y);
    // A click is a press and release over the control; the release of a double click is none.
    if (!after_double_click && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
      control_->HostClick();
  });
}

void BarCodeWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends a double click in place of the second press. For buttons other than the left it is
  // treated as that press, so a MouseDown still comes before the MouseUp.
  if (event->button() != Qt::LeftButton) {
    mousePressEvent(event);
    return;
  }
  // Qt delivers press, release, double click, release. The flag marks the last release, so the
  // control hears MouseDown, MouseUp, Click, DblClick, MouseUp, without a second Click. It is set
  // before the call so that it holds even if the call fails.
  double_clicked_ = true;
  Guarded("DblClick", [&] { control_->HostDblClick(); });
}

} // namespace quorvel::qt
