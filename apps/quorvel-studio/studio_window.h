// The studio's one window: the barcode large on top, what it encodes and how it looks below, its
// outputs and a log of its events at the side.
#pragma once

#include <QMainWindow>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPrinter;

namespace quorvel::qt {
class BarCodeWidget;
}

namespace quorvel::studio {

class PropertyEditor;
class ZoomView;

class StudioWindow : public QMainWindow {
  Q_OBJECT

public:
  explicit StudioWindow(QWidget* parent = nullptr);
  ~StudioWindow() override;

  qt::BarCodeWidget& barcode() { return *barcode_; }
  PropertyEditor& editor() { return *editor_; }
  ZoomView& zoomView() { return *zoom_; }
  QPlainTextEdit& eventLog() { return *log_; }
  const QString& formPath() const { return form_path_; }
  QStringList recentFiles() const;

  // False, with the reason shown, when the file cannot be read or written.
  bool openForm(const QString& path);
  bool saveForm(const QString& path);
  // Draws the barcode with BarcodePrint on any printer, 2 cm from the paper's corner.
  void printOn(QPrinter& printer);
  // The screen picture, the same in each format: .png, .svg or .pdf, with its background. False,
  // with the reason in lastError(), when it cannot be written.
  bool exportTo(const QString& path);
  // The printed layout of BarcodePrint at the print settings' sizes, on a page that fits it:
  // .pdf or .svg.
  bool exportForPrintTo(const QString& path);
  const QString& lastError() const { return last_error_; }
  // The picture on the clipboard as a bitmap and as SVG.
  void copy();

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildMenus();
  void buildDocks();
  void connectEvents();
  void showOutputs();
  void logLine(const QString& text);
  void setFormPath(const QString& path);
  void remember(const QString& path);
  void fillRecentMenu();
  bool maybeSave();
  void newForm();
  void open();
  bool save();
  bool saveAs();
  void print();
  void printPreview();
  void exportAs(const QString& filter);
  void exportForPrint();
  void labels();
  QByteArray vectorPicture(const char* format);

  qt::BarCodeWidget* barcode_ = nullptr;
  PropertyEditor* editor_ = nullptr;
  ZoomView* zoom_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QCheckBox* show_notifications_ = nullptr;
  QMenu* recent_menu_ = nullptr;
  QLabel* zoom_label_ = nullptr;
  QHash<QString, QLineEdit*> outputs_;
  QLabel* status_validity_ = nullptr;
  QLabel* status_size_ = nullptr;
  QString form_path_;
  QString last_error_;
};

} // namespace quorvel::studio
