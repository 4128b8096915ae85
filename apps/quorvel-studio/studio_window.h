// The studio's one window: the barcode, its property editor, its outputs and a log of its events.
#pragma once

#include <QMainWindow>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QCheckBox;

namespace quorvel::qt {
class BarCodeWidget;
}

namespace quorvel::studio {

class PropertyEditor;

class StudioWindow : public QMainWindow {
  Q_OBJECT

public:
  explicit StudioWindow(QWidget* parent = nullptr);

  qt::BarCodeWidget& barcode() { return *barcode_; }
  PropertyEditor& editor() { return *editor_; }
  QPlainTextEdit& eventLog() { return *log_; }
  const QString& formPath() const { return form_path_; }

  // False, with the reason shown, when the file cannot be read or written.
  bool openForm(const QString& path);
  bool saveForm(const QString& path);
  // Draws the barcode with BarcodePrint on any printer, 2 cm from the paper's corner.
  void printOn(QPrinter& printer);
  bool exportTo(const QString& path);

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void buildMenus();
  void buildDocks();
  void connectEvents();
  void showOutputs();
  void logLine(const QString& text);
  void setFormPath(const QString& path);
  bool maybeSave();
  void newForm();
  void open();
  bool save();
  bool saveAs();
  void print();
  void printPreview();
  void exportAs(const QString& filter);
  void copy();

  qt::BarCodeWidget* barcode_ = nullptr;
  PropertyEditor* editor_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QCheckBox* show_notifications_ = nullptr;
  QHash<QString, QLineEdit*> outputs_;
  QLabel* status_validity_ = nullptr;
  QLabel* status_size_ = nullptr;
  QString form_path_;
};

} // namespace quorvel::studio
