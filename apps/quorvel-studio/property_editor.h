// An editor for every property of the control, made from its property table by name.
#pragma once

#include <QHash>
#include <QWidget>

class QFormLayout;

namespace quorvel::qt {
class BarCodeWidget;
}

namespace quorvel::studio {

// Each editor is named "editor_<Property>" and writes through QObject::setProperty, so the widget
// rebuilds at once; the editors follow the widget whenever it says a property changed.
class PropertyEditor : public QWidget {
  Q_OBJECT

public:
  explicit PropertyEditor(qt::BarCodeWidget& barcode, QWidget* parent = nullptr);

public slots:
  // Shows the widget's values again.
  void refresh();

public:
signals:
  // A property was written through an editor.
  void edited(const QString& property);

private:
  void write(const QString& property, const QVariant& value);
  void addEditor(QFormLayout& layout, const char* name);

  qt::BarCodeWidget& barcode_;
  QHash<QString, QWidget*> editors_;
  bool refreshing_ = false;
};

} // namespace quorvel::studio
