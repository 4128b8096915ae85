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
class QPushButton;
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
  // Why the input, though accepted, is another number than the digits typed (twelve digits under
  // UPC-A), with the way out; empty otherwise.
  static QString OtherNumberText(qt::BarCodeWidget& barcode);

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
  // A number as printed, its check digit checked, becomes the control's input and style.
  void takeNumber(const QString& number);
  void takeElementStrings(const QString& text);

  qt::BarCodeWidget& barcode_;
  QHash<QString, QWidget*> editors_;
  QLabel* reason_ = nullptr;
  QLabel* sample_ = nullptr;
  QFormLayout* input_form_ = nullptr;
  QLineEdit* number_ = nullptr;
  QLabel* number_reason_ = nullptr;
  QString number_input_;   // the control's input when the number as printed was typed
  QString number_refusal_; // why the number as printed was refused; empty when it was not
  QLineEdit* gs1_ = nullptr;
  QPushButton* as_number_ = nullptr;
  bool refreshing_ = false;
  bool taking_number_ = false;
};

} // namespace quorvel::studio
