/*
 * Describes one custom widget to Qt Designer and builds it on request. Most methods return fixed
 * answers; the one piece of state is a flag that initialize() sets and isInitialized() reports,
 * and the form editor passed in is not used.
 */
#include "barcode_plugin.h"

#include "qt/barcode_widget.h"
#include "qt/icon.h"

namespace quorvel::qt {

BarCodePlugin::BarCodePlugin(QObject* parent) : QObject(parent) {}

QString BarCodePlugin::name() const {
  // Must match the class name in domXml(), which Designer uses to tie the dropped element to this
  // plugin.
  return QStringLiteral("quorvel::qt::BarCodeWidget");
}
QString BarCodePlugin::group() const {
  return QStringLiteral("Quorvel");
}
QString BarCodePlugin::toolTip() const {
  return QStringLiteral("Quorvel barcode: 36 linear symbologies, printed and copied");
}
QString BarCodePlugin::whatsThis() const {
  return QStringLiteral(
      "A linear barcode. Set BarCodeStyle and BarCodeInput; the outputs show what it encoded.");
}
QString BarCodePlugin::includeFile() const {
  return QStringLiteral("quorvel/qt/barcode_widget.h");
}

QIcon BarCodePlugin::icon() const {
  return BarcodeIcon();
}

bool BarCodePlugin::isContainer() const {
  return false;
}

QWidget* BarCodePlugin::createWidget(QWidget* parent) {
  // Each call makes a new widget that belongs to its Qt parent; with a null parent the caller owns
  // it.
  return new BarCodeWidget(parent);
}

bool BarCodePlugin::isInitialized() const {
  return initialized_;
}

void BarCodePlugin::initialize(QDesignerFormEditorInterface*) {
  initialized_ = true;
}

QString BarCodePlugin::domXml() const {
  return QStringLiteral(R"(<ui language="c++" displayname="BarCode">
  <widget class="quorvel::qt::BarCodeWidget" name="barCode">
    <property name="BarCodeInput">
      <string>CODE 39</string>
    </property>
  </widget>
  <customwidgets>
    <customwidget>
      <class>quorvel::qt::BarCodeWidget</class>
      <extends>QWidget</extends>
      <header>qt/barcode_widget.h</header>
    </customwidget>
  </customwidgets>
</ui>
)");
}

} // namespace quorvel::qt
