// The editors of the control's properties: the input and its style first, then the other
// properties on pages by purpose, each under an everyday label with the control's name in its
// tooltip.
#pragma once

#include <QHash>
#include <QWidget>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTabWidget;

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

  // Why the style rejects the input, in words; empty while the input is accepted.
  static QString RejectionText(qt::BarCodeWidget& barcode);

public slots:
  // Shows the widget's values again.
  void refresh();

public:
signals:
  // A property was written through an editor.
  void edited(const QString& property);

private:
  QWidget* buildInput();
  QTabWidget* buildGroups();
  void write(const QString& property, const QVariant& value);
  void addEditor(QFormLayout& layout, const char* name, const QString& label);

  qt::BarCodeWidget& barcode_;
  QHash<QString, QWidget*> editors_;
  QLabel* reason_ = nullptr;
  QLabel* sample_ = nullptr;
  bool refreshing_ = false;
};

} // namespace quorvel::studio
