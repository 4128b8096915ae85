// The widget as a host: its properties by name, its events as signals, its size and its picture.
#include "control/properties.h"
#include "qt/barcode_widget.h"
#include "qt/host/convert.h"
#include "qt_print.h"
#include "support/reader.h"
#include "symbologies/styles.h"

#include <QHBoxLayout>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QProcess>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace quorvel::qt {
namespace {

using W = BarCodeWidget;

// Every event and host notification, in the order they arrive.
struct SignalLog {
  explicit SignalLog(W& widget) {
    QObject::connect(&widget, &W::BarcodeStyleChange, [this](int old) { Add("BarcodeStyleChange", old); });
    QObject::connect(&widget, &W::BarcodeInputChange,
                     [this](const QString& old) { Add("BarcodeInputChange", old); });
    QObject::connect(&widget, &W::AutoSizeChange, [this](int old) { Add("AutoSizeChange", old); });
    QObject::connect(&widget, &W::InvalidInput, [this](const QString& input, int style) {
      Add("InvalidInput", input + " " + QString::number(style));
    });
    QObject::connect(&widget, &W::Click, [this] { entries << "Click"; });
    QObject::connect(&widget, &W::DblClick, [this] { entries << "DblClick"; });
    const auto mouse = [this](const char* name) {
      return [this, name](int button, int shift, float x, float y) {
        entries << QString("%1 %2 %3 %4 %5").arg(name).arg(button).arg(shift).arg(x).arg(y);
      };
    };
    QObject::connect(&widget, &W::MouseDown, mouse("MouseDown"));
    QObject::connect(&widget, &W::MouseMove, mouse("MouseMove"));
    QObject::connect(&widget, &W::MouseUp, mouse("MouseUp"));
  }
  void Add(const char* name, const QVariant& argument) {
    entries << QString(name) + " " + argument.toString();
  }
  QStringList entries;
};

const QMetaObject& Meta() {
  return W::staticMetaObject;
}

TEST(BarCodeWidget, EveryPropertyAndEnumerationOfTheControlIsThere) {
  for (const PropertyInfo& info : Properties()) {
    SCOPED_TRACE(std::string(info.name));
    const int index = Meta().indexOfProperty(std::string(info.name).c_str());
    if (!info.readable) { // the printer object is set through setPrinterObj
      EXPECT_EQ(index, -1);
      continue;
    }
    ASSERT_GE(index, 0);
    const QMetaProperty property = Meta().property(index);
    // The derived outputs accept writes and ignore them; here they are read-only.
    const bool output =
        info.write == nullptr || !info.persisted ||
        std::set<std::string_view>{"BarCodeOutput", "CheckCode", "ISBNOutput", "UpcEanCountry", "ValidInput"}
            .contains(info.name);
    EXPECT_EQ(property.isWritable(), !output);
    EXPECT_TRUE(property.hasNotifySignal());
    if (info.type == PropertyType::kEnumeration) {
      ASSERT_TRUE(property.isEnumType());
      const QMetaEnum meta_enum = property.enumerator();
      EXPECT_EQ(std::string(meta_enum.name()), std::string(info.enumeration));
      const auto constants = EnumConstants(info.enumeration);
      ASSERT_EQ(meta_enum.keyCount(), static_cast<int>(constants.size()));
      for (const EnumConstant& constant : constants)
        EXPECT_EQ(meta_enum.keyToValue(std::string(constant.name).c_str()), constant.value) << constant.name;
    }
    if (info.type == PropertyType::kColour) {
      EXPECT_EQ(property.metaType().id(), QMetaType::QColor);
    }
    if (info.type == PropertyType::kFont) {
      EXPECT_EQ(property.metaType().id(), QMetaType::QFont);
    }
  }
}

struct Write {
  const char* name;
  QVariant value;
};

// Writes by name through QObject::setProperty, from a new control's values.
const Write kWrites[] = {
    {"BarCodeStyle", QVariant::fromValue(W::qv_Code128)},
    {"BarCodeInput", "QT-6"},
    {"UseCheckCode", false},
    {"WideNarrowRatio", QVariant::fromValue(W::qv_2)},
    {"Orientation", QVariant::fromValue(W::qv_90)},
    {"AutoSize", QVariant::fromValue(W::qv_OnePixel)},
    {"IncludeText", QVariant::fromValue(W::qv_None)},
    {"TextAlignment", QVariant::fromValue(W::qv_Left)},
    {"BorderLeft", 3},
    {"BorderTop", 9},
    {"BarsColor", QColor(200, 0, 0)},
    {"BackColor", QColor(255, 255, 200)},
    {"TextColor", QColor(0, 0, 255)},
    {"Font", QFont("DejaVu Sans", 14)},
    {"PrinterLineWidth", 0.0625}, // whole in single precision, as the control keeps it
};

TEST(BarCodeWidget, WriteByNameRebuildsAndNotifiesOnce) {
  for (const Write& write : kWrites) {
    SCOPED_TRACE(write.name);
    W widget;
    widget.show();
    const QMetaProperty property = Meta().property(Meta().indexOfProperty(write.name));
    QSignalSpy notify(&widget, property.notifySignal());
    QSignalSpy refreshed(&widget, &W::hostNotification);
    const QImage before = widget.Picture();
    const float printed_width = widget.control().PrinterBarcodeWidth();
    ASSERT_TRUE(widget.setProperty(write.name, write.value));
    EXPECT_EQ(notify.count(), 1);
    EXPECT_EQ(widget.property(write.name), write.value);
    bool rebuilt = false;
    for (const auto& arguments : refreshed)
      rebuilt = rebuilt || arguments.at(0).toString() == "Refresh";
    EXPECT_TRUE(rebuilt);
    EXPECT_TRUE(widget.Picture() != before || widget.control().PrinterBarcodeWidth() != printed_width);
  }
}

TEST(BarCodeWidget, EnumerationsAreWrittenByConstantName) {
  W widget;
  ASSERT_TRUE(widget.setProperty("Orientation", "qv_90"));
  EXPECT_EQ(widget.Orientation(), W::qv_90);
  ASSERT_TRUE(widget.setProperty("BarCodeStyle", "qv_UPC_E"));
  EXPECT_EQ(widget.BarCodeStyle(), W::qv_UPC_E);
  EXPECT_FALSE(widget.setProperty("BarCodeStyle", "qv_NoSuchStyle"));
  EXPECT_EQ(widget.BarCodeStyle(), W::qv_UPC_E);
  // Or by number, one of the constants.
  ASSERT_TRUE(widget.setProperty("Orientation", 4));
  EXPECT_EQ(widget.Orientation(), W::qv_270);
}

// What the facade, C, Python and the command refuse leaves the widget's property as it was; a
// number outside an enumeration's constants is answered false, as a name that is none of them.
TEST(BarCodeWidget, WritesTheOtherDoorsRefuseChangeNothing) {
  const Write refused[] = {
      {"AutoSize", 77},           {"IncludeText", 3},
      {"Orientation", 45},        {"Orientation", -1},
      {"BarCodeStyle", 99},       {"Code11CheckCharacters", 1000},
      {"WideNarrowRatio", 4},     {"PrinterScaleMode", 1},
      {"PrinterLineWidth", -1.0}, {"PrinterLineWidth", std::numeric_limits<double>::quiet_NaN()},
  };
  for (const Write& write : refused) {
    SCOPED_TRACE(write.name);
    W widget;
    const QVariant before = widget.property(write.name);
    const QImage picture = widget.Picture();
    const bool written = widget.setProperty(write.name, write.value);
    if (Meta().property(Meta().indexOfProperty(write.name)).isEnumType()) {
      EXPECT_FALSE(written);
    }
    EXPECT_EQ(widget.property(write.name), before);
    EXPECT_EQ(widget.Picture(), picture);
  }
}

// An application's own widget built on this one, with a meta-object of its own.
class LabelWidget : public W {
  Q_OBJECT
  Q_PROPERTY(QString Caption MEMBER caption)

public:
  QString caption;
};

TEST(BarCodeWidget, SubclassesKeepTheNotifications) {
  LabelWidget widget;
  QSignalSpy style(&widget, &W::BarCodeStyleChanged);
  QSignalSpy colour(&widget, &W::BarsColorChanged);
  widget.setProperty("BarCodeStyle", QVariant::fromValue(W::qv_Code93));
  widget.setProperty("BarsColor", QColor(Qt::red));
  EXPECT_EQ(style.count(), 1);
  EXPECT_EQ(colour.count(), 1);
}

TEST(BarCodeWidget, FontIsTheWidgetsFont) {
  W widget;
  widget.setFont(QFont("DejaVu Serif", 16));
  EXPECT_EQ(widget.control().Font()->Name(), u"DejaVu Serif");
  EXPECT_EQ(widget.control().Font()->Size(), 16.0f);
  widget.setProperty("Font", QFont("DejaVu Sans", 11));
  EXPECT_EQ(widget.font().family(), "DejaVu Sans");
}

TEST(BarCodeWidget, PrinterScaleModeConvertsWithoutAPrinter) {
  W widget;
  QSignalSpy notify(&widget, &W::PrinterScaleModeChanged);
  widget.setProperty("PrinterScaleMode", QVariant::fromValue(W::qv_Millimeters));
  EXPECT_EQ(notify.count(), 1);
  EXPECT_EQ(widget.PrinterScaleMode(), W::qv_Millimeters);
  EXPECT_NEAR(widget.PrinterLineWidth(), 0.35, 1e-6); // 0.035 cm
  EXPECT_NEAR(widget.PrinterBarcodeHeight(), 13, 1e-5);
}

TEST(BarCodeWidget, EventsArriveInOrderWithNestedBuilds) {
  W widget;
  widget.show();
  SignalLog log(widget);
  // A handler that answers the style change with new input builds again inside the first build.
  QObject::connect(
      &widget, &W::BarcodeStyleChange, &widget, [&] { widget.setBarCodeInput("5512345"); },
      Qt::SingleShotConnection);
  widget.setBarCodeInput("abc"); // not Code 39
  widget.setBarCodeStyle(W::qv_EAN_8);
  widget.setAutoSize(W::qv_OnePixel);
  // The new input's change arrives inside the handler, before the style change's call returns.
  EXPECT_EQ(log.entries, QStringList({"InvalidInput  8", "BarcodeInputChange ", "InvalidInput  8",
                                      "BarcodeStyleChange 8", "BarcodeInputChange abc", "AutoSizeChange 1"}));
  EXPECT_EQ(widget.BarCodeOutput(), "55123457");
  EXPECT_TRUE(widget.ValidInput());
}

TEST(BarCodeWidget, RefusedChangesKeepTheInput) {
  struct Refusing : W {
    bool canPropertyChange(const QString& name) override { return name != "BarCodeInput"; }
  } widget;
  SignalLog log(widget);
  widget.setBarCodeInput("REFUSED");
  widget.SetInputAndStyle("ALSO", W::qv_Code128);
  EXPECT_EQ(widget.BarCodeInput(), "");
  EXPECT_EQ(widget.BarCodeStyle(), W::qv_Code39);
  EXPECT_TRUE(log.entries.isEmpty());
}

TEST(BarCodeWidget, MouseReachesTheControlInItsScale) {
  W widget;
  widget.setBarCodeInput("MOUSE");
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  SignalLog log(widget);
  // Through the window, as the window system delivers them: a double click is press, release,
  // press and release, the second press reaching the widget as a double click.
  QWindow* window = widget.windowHandle();
  QTest::mousePress(window, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 4));
  QTest::mouseRelease(window, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 4));
  // Later than a double click's interval, so this starts a click of its own.
  const int later = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50;
  QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(2, 3), later);
  QTest::mousePress(window, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, QPoint(20, 1));
  QTest::mouseRelease(window, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, QPoint(20, 1));
  // The control's scale is twips: 15 a pixel here.
  // The pointer moves to each new place first; the control hears that too.
  EXPECT_EQ(log.entries, QStringList({"MouseMove 0 1 150 60", "MouseDown 1 1 150 60", "MouseUp 1 1 150 60",
                                      "Click", "MouseMove 0 0 30 45", "MouseDown 1 0 30 45",
                                      "MouseUp 1 0 30 45", "Click", "DblClick", "MouseUp 1 0 30 45",
                                      "MouseMove 0 6 300 15", "MouseDown 2 6 300 15", "MouseUp 2 6 300 15"}));

  // Stretched, the control draws in a user unit of its own, and the mouse comes in that unit.
  widget.setAutoSize(W::qv_NoAutoSize);
  widget.resize(widget.width() * 2, widget.height());
  log.entries.clear();
  QTest::mouseMove(window, QPoint(widget.width() / 2, 0));
  ASSERT_EQ(log.entries.size(), 1);
  const float x = log.entries[0].split(' ')[3].toFloat();
  const auto& surface = const_cast<BarCode&>(widget.control()).Host().ControlSurface();
  EXPECT_NEAR(x, surface.ScaleWidth() / 2, surface.ScaleWidth() / widget.width());
}

TEST(BarCodeWidget, TakesTheSizeTheControlChoosesAndLayoutsKeepIt) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* widget = new W;
  layout->addWidget(widget);
  window.resize(900, 500);
  window.show();
  const auto expected = [&] {
    const BarCode& control = widget->control();
    auto& host = const_cast<BarCode&>(control).Host();
    return QSize(static_cast<int>(std::nearbyint(host.Width() / widget->twipsPerPixelX())),
                 static_cast<int>(std::nearbyint(host.Height() / widget->twipsPerPixelY())));
  };
  widget->setBarCodeInput("SHORT");
  QCoreApplication::processEvents();
  const QSize short_size = widget->size();
  EXPECT_EQ(short_size, expected());
  EXPECT_EQ(widget->sizeHint(), short_size);
  EXPECT_LT(short_size.width(), 900);

  widget->setBarCodeInput("A LONGER INPUT");
  QCoreApplication::processEvents();
  EXPECT_GT(widget->width(), short_size.width());
  EXPECT_EQ(widget->size(), expected());
  EXPECT_EQ(widget->sizeHint(), widget->size());

  // Quarter-turned, the control is as tall as it was wide.
  const QSize flat = widget->size();
  widget->setOrientation(W::qv_270);
  QCoreApplication::processEvents();
  EXPECT_EQ(widget->size(), flat.transposed());

  // Without auto-size the layout decides, and the control spans what it gets.
  widget->setOrientation(W::qv_0);
  widget->setAutoSize(W::qv_NoAutoSize);
  QCoreApplication::processEvents();
  EXPECT_GT(widget->width(), flat.width() + 100);
  EXPECT_EQ(widget->size(), expected());
  const auto picture = widget->control().Picture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(QSize(picture->width, picture->height), widget->size());
}

// Past the largest picture the widget paints its back colour; a paint event must not throw.
TEST(BarCodeWidget, AWidgetLargerThanAPictureShowsItsBackColour) {
  W widget;
  widget.setAutoSize(W::qv_NoAutoSize);
  widget.setBarCodeInput("LARGE");
  widget.resize(4200, 4200);
  widget.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(widget.size(), QSize(4200, 4200));
  const QImage shot = widget.grab().toImage();
  EXPECT_EQ(shot.pixelColor(2100, 2100), widget.BackColor());
  EXPECT_EQ(shot.pixelColor(10, 10), widget.BackColor());
  // Back within the limit, the bars are there again.
  widget.resize(400, 200);
  QCoreApplication::processEvents();
  const QImage again = widget.grab().toImage();
  int dark = 0;
  for (int x = 0; x < again.width(); ++x)
    dark += again.pixelColor(x, again.height() / 2) == QColor(Qt::black);
  EXPECT_GT(dark, 20);
}

struct Readable {
  W::bcBarCodeStyle style;
  const char* input;
  testing::Symbology symbology;
  const char* text;
  testing::ReadOptions options = {};
  bool use_check = true;
};

// Every style the reader knows, with what it must read.
const Readable kReadable[] = {
    // Code 39's check character of Q (26), T (29) and 6: 61 modulo 43 is 18, "I".
    {W::qv_Code39, "QT6", testing::Symbology::Code39, "QT6I"},
    {W::qv_Code39Ext, "Qt-6", testing::Symbology::Code39, "Qt-6", {.code39_full_ascii = true}, false},
    {W::qv_Code93, "CODE-93", testing::Symbology::Code93, "CODE-93"},
    {W::qv_Code128, "Qt 6 widget", testing::Symbology::Code128, "Qt 6 widget"},
    {W::qv_Code128C, "123456", testing::Symbology::Code128, "123456"},
    {W::qv_ITF, "1234567890123", testing::Symbology::Itf, "12345678901231"},
    {W::qv_Codabar, "123456", testing::Symbology::Codabar, "A123456B", {.codabar_start_stop = true}},
    {W::qv_EAN_13, "590123412345", testing::Symbology::Ean13, "5901234123457"},
    {W::qv_EAN_8, "5512345", testing::Symbology::Ean8, "55123457"},
    {W::qv_UPC_A, "03600029145", testing::Symbology::UpcA, "036000291452"},
    {W::qv_UPC_E, "0425261", testing::Symbology::UpcE, "04252614"},
};

TEST(BarCodeWidget, ScreenshotsReadInEveryOrientation) {
  W widget;
  widget.show();
  for (const Readable& row : kReadable) {
    for (const auto orientation : {W::qv_0, W::qv_90, W::qv_180, W::qv_270}) {
      SCOPED_TRACE(std::string(row.input) + " style " + std::to_string(row.style) + " orientation " +
                   std::to_string(orientation));
      widget.setOrientation(orientation);
      widget.setUseCheckCode(row.use_check);
      widget.SetInputAndStyle(row.input, row.style);
      ASSERT_TRUE(widget.ValidInput());
      const QImage shot = widget.grab().toImage();
      EXPECT_EQ(shot.size(), widget.size());
      const auto reading = testing::Read(platform::qt::FromQImage(shot), row.symbology, row.options);
      EXPECT_EQ(reading.text, row.text);
    }
  }
}

// The widget and the command draw through the same surfaces: the same settings, the same pixels.
TEST(BarCodeWidget, ShowsWhatTheCommandDraws) {
  QTemporaryDir folder;
  const QString png = folder.filePath("command.png");
  QProcess command;
  command.start(QUORVEL_COMMAND, {"-s", "UPC_E", "-d", "0425261", "--set", "Orientation=qv_90", "-o", png});
  ASSERT_TRUE(command.waitForFinished(10000));
  ASSERT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
  W widget;
  widget.setOrientation(W::qv_90);
  widget.SetInputAndStyle("0425261", W::qv_UPC_E);
  widget.show();
  EXPECT_EQ(widget.grab().toImage().convertToFormat(QImage::Format_RGB32),
            QImage(png).convertToFormat(QImage::Format_RGB32));
}

TEST(BarCodeWidget, FollowsTheScreensResolution) {
  struct OnScreen : W {
    int dpi = 96;
    int metric(PaintDeviceMetric metric) const override {
      if (metric == PdmDpiX || metric == PdmDpiY) return dpi;
      return W::metric(metric);
    }
  } widget;
  widget.SetInputAndStyle("590123412345", W::qv_EAN_13);
  widget.show();
  const int width_at_96 = widget.width();
  widget.dpi = 120;
  QEvent moved(QEvent::ScreenChangeInternal);
  QCoreApplication::sendEvent(&widget, &moved);
  EXPECT_FLOAT_EQ(widget.control().State().TwipsPerPixelX, 12.0f);
  // Modules are whole pixels, so the bars keep their pixel widths; the borders are twips.
  EXPECT_EQ(widget.control().BorderLeft(), 18); // 15 pixels of 15 twips are 18 of 12
  EXPECT_GT(widget.width(), width_at_96);
  const auto reading =
      testing::Read(platform::qt::FromQImage(widget.grab().toImage()), testing::Symbology::Ean13, {});
  EXPECT_EQ(reading.text, "5901234123457");
}

// A screen of two device pixels to each of the widget's: the widget shows the command's 192-dpi
// picture, pixel for pixel, at half its size in the widget's pixels; the mouse comes in twips.
TEST(BarCodeWidget, DrawsAtTheDevicesPixels) {
  QTemporaryDir folder;
  const QString png = folder.filePath("command.png");
  QProcess command;
  // The widget was made on a screen of one device pixel to its own, with borders of 15 and 2 of
  // them; on this screen they are twice as many pixels.
  command.start(QUORVEL_COMMAND, {"-s", "Code39", "-d", "HIDPI-2", "--set", "Orientation=qv_90", "--dpi",
                                  "192", "--set", "BorderLeft=30", "--set", "BorderRight=30", "--set",
                                  "BorderTop=4", "--set", "BorderBottom=4", "-o", png});
  ASSERT_TRUE(command.waitForFinished(10000));
  ASSERT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
  const QImage expected = QImage(png).convertToFormat(QImage::Format_RGB32);

  struct Retina : W {
    int metric(PaintDeviceMetric metric) const override {
      if (metric == PdmDevicePixelRatio) return 2;
      if (metric == PdmDevicePixelRatioScaled) return 2 * static_cast<int>(devicePixelRatioFScale());
      return W::metric(metric);
    }
  } widget;
  ASSERT_EQ(widget.devicePixelRatioF(), 2.0);
  widget.setOrientation(W::qv_90);
  widget.SetInputAndStyle("HIDPI-2", W::qv_Code39);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  EXPECT_FLOAT_EQ(widget.control().State().TwipsPerPixelY, 7.5f);
  EXPECT_EQ(widget.size() * 2, expected.size());
  const QImage shot = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.size(), expected.size());
  EXPECT_TRUE(shot == expected);

  SignalLog log(widget);
  QTest::mouseMove(widget.windowHandle(), QPoint(10, 4));
  EXPECT_EQ(log.entries, QStringList({"MouseMove 0 0 150 60"}));
}

// On the screen the tests run on: CTest runs this once more with QT_SCALE_FACTOR=2, where a new
// widget draws what the command draws at 192 dpi.
TEST(BarCodeWidget, NewOnAScreenDrawsAtItsDevicePixels) {
  W widget;
  const double ratio = widget.devicePixelRatioF();
  if (const QByteArray factor = qgetenv("QT_SCALE_FACTOR"); !factor.isEmpty()) {
    ASSERT_EQ(ratio, factor.toDouble());
  }
  QTemporaryDir folder;
  const QString png = folder.filePath("command.png");
  QProcess command;
  command.start(QUORVEL_COMMAND, {"-s", "EAN13", "-d", "590123412345", "--set", "Orientation=qv_270", "--dpi",
                                  QString::number(widget.logicalDpiY() * ratio), "-o", png});
  ASSERT_TRUE(command.waitForFinished(10000));
  ASSERT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
  widget.setOrientation(W::qv_270);
  widget.SetInputAndStyle("590123412345", W::qv_EAN_13);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  const QImage expected = QImage(png).convertToFormat(QImage::Format_RGB32);
  const QImage shot = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.size(), expected.size());
  EXPECT_TRUE(shot == expected);
}

} // namespace
} // namespace quorvel::qt

#include "widget_test.moc"
