// The Designer plugin as Designer loads it, and a form with a barcode through QUiLoader and uic.
#include "qt/barcode_widget.h"
#include "qt/host/convert.h"
#include "qt_print.h"
#include "support/reader.h"
#include "ui_barcode_form.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QUiLoader>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <gtest/gtest.h>
#include <memory>

namespace quorvel::qt {
namespace {

// The class name with its namespaces, as the meta-object reports it. The plugin's name, its XML
// and the created widget all have to agree on this one string.
constexpr const char* kClass = "quorvel::qt::BarCodeWidget";

// What the fixture form sets, read through the meta-object, as Designer and a loader see it.
void ExpectFormProperties(QWidget& barcode) {
  // Takes a plain QWidget and reads by property name, so one function serves both the form built
  // at run time and the one compiled in. An unknown name gives an invalid QVariant, which reads as
  // 0 or an empty string.
  EXPECT_STREQ(barcode.metaObject()->className(), kClass);
  EXPECT_EQ(barcode.property("BarCodeStyle").toInt(), BarCodeWidget::qv_Code128);
  EXPECT_EQ(barcode.property("BarCodeInput").toString(), "From a form");
  EXPECT_EQ(barcode.property("Orientation").toInt(), BarCodeWidget::qv_90);
  EXPECT_EQ(barcode.property("BarsColor").value<QColor>(), QColor(0, 0, 128));
  // The tolerance leaves room for a value held in single precision: 0.05 as a float is off by
  // about 7e-10.
  EXPECT_NEAR(barcode.property("PrinterLineWidth").toDouble(), 0.05, 1e-7);
  EXPECT_EQ(barcode.property("BorderTop").toInt(), 4);
  EXPECT_EQ(barcode.property("Font").value<QFont>().family(), "DejaVu Sans");
  EXPECT_EQ(barcode.property("Font").value<QFont>().pointSizeF(), 12);
  EXPECT_EQ(barcode.property("BarCodeOutput").toString(), "From a form");
  // grab() paints the widget into a pixmap, so this decodes what is drawn rather than trusting the
  // BarCodeOutput property checked above.
  const auto reading =
      testing::Read(platform::qt::FromQImage(barcode.grab().toImage()), testing::Symbology::Code128);
  EXPECT_EQ(reading.text, "From a form");
}

TEST(DesignerPlugin, LoadsAsDesignerLoadsIt) {
  QPluginLoader loader(QUORVEL_DESIGNER_PLUGIN);
  // Loaded explicitly before instance(), so that a library that does not load stops the test with
  // the loader's own message.
  ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
  auto* plugin = qobject_cast<QDesignerCustomWidgetInterface*>(loader.instance());
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->name(), kClass);
  EXPECT_EQ(plugin->group(), "Quorvel");
  EXPECT_EQ(plugin->includeFile(), "quorvel/qt/barcode_widget.h");
  EXPECT_FALSE(plugin->icon().isNull());
  EXPECT_FALSE(plugin->toolTip().isEmpty());
  EXPECT_FALSE(plugin->isContainer());
  EXPECT_TRUE(plugin->domXml().contains(QString("class=\"%1\"").arg(kClass)));
  // Created without a parent, the widget belongs to the caller, and the unique_ptr deletes it.
  const std::unique_ptr<QWidget> widget(plugin->createWidget(nullptr));
  ASSERT_NE(widget, nullptr);
  EXPECT_STREQ(widget->metaObject()->className(), kClass);
  // Designer's property editor lists what the meta-object marks designable.
  const QMetaObject* meta = widget->metaObject();
  for (const char* name : {"BarCodeStyle", "BarCodeInput", "BarsColor", "PrinterFont", "AutoSize"}) {
    const int index = meta->indexOfProperty(name);
    // indexOfProperty gives -1 for a name it does not find, so the test stops before using it as
    // an index.
    ASSERT_GE(index, 0) << name;
    EXPECT_TRUE(meta->property(index).isDesignable()) << name;
  }
  EXPECT_TRUE(meta->property(meta->indexOfProperty("BarCodeStyle")).isEnumType());
}

TEST(DesignerForm, LoadsThroughQUiLoaderWithItsProperties) {
  QUiLoader loader;
  // addPluginPath takes a directory, so the file name is cut off the plugin's path. It has to come
  // before load(), which needs the plugin to create the barcode.
  loader.addPluginPath(QFileInfo(QUORVEL_DESIGNER_PLUGIN).absolutePath());
  EXPECT_TRUE(loader.availableWidgets().contains(kClass));
  QFile file(QUORVEL_QT_FIXTURES "/barcode_form.ui");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::unique_ptr<QWidget> form(loader.load(&file));
  ASSERT_NE(form, nullptr) << loader.errorString().toStdString();
  form->show();
  auto* barcode = form->findChild<QWidget*>("barCode");
  ASSERT_NE(barcode, nullptr);
  ExpectFormProperties(*barcode);
}

TEST(DesignerForm, BuildsThroughUicWithItsProperties) {
  QWidget form;
  // uic's generated code constructs the widget class directly, so no plugin takes part here. The
  // same expectations therefore hold the two ways of building a form to one result.
  Ui::BarcodeForm ui;
  ui.setupUi(&form);
  form.show();
  ExpectFormProperties(*ui.barCode);
}

} // namespace
} // namespace quorvel::qt
