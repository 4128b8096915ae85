#include "studio_window.h"

#include "platform/error.h"
#include "platform/json_store.h"
#include "platform/printer_surface.h"
#include "platform/qt/painter_surface.h"
#include "property_editor.h"
#include "qt/barcode_widget.h"
#include "symbologies/styles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTime>
#include <QToolBar>
#include <QVBoxLayout>
#include <quorvel/version.h>

namespace quorvel::studio {

namespace {

using qt::BarCodeWidget;

constexpr double kMarginMm = 20;

// The page a barcode of this size prints on with margins all round, in millimetres.
QSizeF PageFor(BarCodeWidget& barcode) {
  auto& control = barcode.control();
  const double per_unit_mm = platform::TwipsPerRealUnit(control.PrinterScaleMode()) / 1440 * 25.4;
  const double text_mm = control.IncludeText() != quorvel::qv_None ? 8 : 0;
  return {control.PrinterBarcodeWidth() * per_unit_mm + 2 * kMarginMm,
          control.PrinterBarcodeHeight() * per_unit_mm + text_mm + 2 * kMarginMm};
}

// BarcodePrint at the margin on a printer object, which is then taken away again.
void PrintWith(BarCodeWidget& barcode, const std::shared_ptr<platform::Surface>& printer) {
  barcode.setPrinterObj(printer);
  try {
    const auto unit = barcode.control().PrinterScaleMode();
    const auto at = static_cast<float>(printer->ScaleX(kMarginMm, platform::kUnitMillimeters, unit));
    barcode.BarcodePrint(at, at);
  } catch (...) {
    barcode.setPrinterObj(nullptr);
    throw;
  }
  barcode.setPrinterObj(nullptr);
}

} // namespace

StudioWindow::StudioWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("StudioWindow");
  barcode_ = new BarCodeWidget;
  barcode_->setObjectName("barCode");
  barcode_->SetDemoInput();

  auto* canvas = new QWidget;
  canvas->setObjectName("canvas");
  canvas->setAutoFillBackground(true);
  QPalette palette = canvas->palette();
  palette.setColor(QPalette::Window, QColor(0xe9, 0xec, 0xef));
  canvas->setPalette(palette);
  auto* centred = new QVBoxLayout(canvas);
  centred->addStretch();
  centred->addWidget(barcode_, 0, Qt::AlignCenter);
  centred->addStretch();
  auto* scroll = new QScrollArea;
  scroll->setWidget(canvas);
  scroll->setWidgetResizable(true);
  setCentralWidget(scroll);

  buildDocks();
  buildMenus();
  connectEvents();

  status_validity_ = new QLabel;
  status_size_ = new QLabel;
  statusBar()->addPermanentWidget(status_validity_);
  statusBar()->addPermanentWidget(status_size_);
  showOutputs();
  setFormPath({});
  resize(1180, 760);
  statusBar()->showMessage("Ready", 3000);
}

void StudioWindow::buildDocks() {
  editor_ = new PropertyEditor(*barcode_);
  auto* editor_scroll = new QScrollArea;
  editor_scroll->setWidget(editor_);
  editor_scroll->setWidgetResizable(true);
  editor_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editor_scroll->setMinimumWidth(editor_->sizeHint().width() + 24);
  auto* properties = new QDockWidget("Properties", this);
  properties->setObjectName("propertiesDock");
  properties->setWidget(editor_scroll);
  addDockWidget(Qt::LeftDockWidgetArea, properties);
  connect(editor_, &PropertyEditor::edited, this, [this] { setWindowModified(true); });

  auto* outputs = new QWidget;
  auto* form = new QFormLayout(outputs);
  for (const char* name : {"BarCodeOutput", "CheckCode", "ISBNOutput", "UpcEanCountry", "ValidInput",
                           "PrinterBarcodeWidth", "Modules"}) {
    auto* field = new QLineEdit;
    field->setReadOnly(true);
    field->setObjectName(QString("output_") + name);
    if (QString(name) == "Modules") field->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    outputs_.insert(name, field);
    form->addRow(name, field);
  }
  auto* outputs_dock = new QDockWidget("Outputs", this);
  outputs_dock->setObjectName("outputsDock");
  outputs_dock->setWidget(outputs);
  addDockWidget(Qt::RightDockWidgetArea, outputs_dock);

  auto* log_panel = new QWidget;
  auto* log_layout = new QVBoxLayout(log_panel);
  log_layout->setContentsMargins(4, 4, 4, 4);
  log_ = new QPlainTextEdit;
  log_->setObjectName("eventLog");
  log_->setReadOnly(true);
  log_->setMaximumBlockCount(5000);
  log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  show_notifications_ = new QCheckBox("Host notifications too");
  auto* clear = new QPushButton("Clear");
  connect(clear, &QPushButton::clicked, log_, &QPlainTextEdit::clear);
  auto* row = new QHBoxLayout;
  row->addWidget(show_notifications_);
  row->addStretch();
  row->addWidget(clear);
  log_layout->addLayout(row);
  log_layout->addWidget(log_);
  auto* log_dock = new QDockWidget("Events", this);
  log_dock->setObjectName("eventsDock");
  log_dock->setWidget(log_panel);
  addDockWidget(Qt::RightDockWidgetArea, log_dock);
}

void StudioWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  QToolBar* tools = addToolBar("Main");
  tools->setObjectName("mainToolBar");
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  const auto add = [&](QMenu* menu, const QString& text, QKeySequence keys, auto slot, const char* name,
                       const char* theme_icon = nullptr) {
    QAction* action = menu->addAction(text, this, slot);
    if (theme_icon) action->setIcon(QIcon::fromTheme(theme_icon));
    action->setShortcut(keys);
    action->setObjectName(name);
    return action;
  };
  tools->addAction(add(file, "&New", QKeySequence::New, &StudioWindow::newForm, "actionNew", "document-new"));
  tools->addAction(
      add(file, "&Open…", QKeySequence::Open, &StudioWindow::open, "actionOpen", "document-open"));
  tools->addAction(
      add(file, "&Save", QKeySequence::Save, &StudioWindow::save, "actionSave", "document-save"));
  add(file, "Save &As…", QKeySequence::SaveAs, &StudioWindow::saveAs, "actionSaveAs");
  file->addSeparator();
  QMenu* exports = file->addMenu("&Export");
  add(
      exports, "As &PNG…", QKeySequence("Ctrl+E"), [this] { exportAs("PNG picture (*.png)"); },
      "actionExportPng");
  add(
      exports, "As P&DF…", QKeySequence("Ctrl+Shift+E"), [this] { exportAs("PDF document (*.pdf)"); },
      "actionExportPdf");
  add(
      exports, "As &SVG…", QKeySequence(), [this] { exportAs("SVG drawing (*.svg)"); }, "actionExportSvg");
  file->addSeparator();
  tools->addSeparator();
  tools->addAction(
      add(file, "&Print…", QKeySequence::Print, &StudioWindow::print, "actionPrint", "document-print"));
  add(file, "Print Pre&view…", QKeySequence("Ctrl+Shift+P"), &StudioWindow::printPreview,
      "actionPrintPreview");
  file->addSeparator();
  add(file, "&Quit", QKeySequence::Quit, &QWidget::close, "actionQuit");

  QMenu* edit = menuBar()->addMenu("&Edit");
  tools->addSeparator();
  tools->addAction(
      add(edit, "&Copy Picture", QKeySequence::Copy, &StudioWindow::copy, "actionCopy", "edit-copy"));
  add(
      edit, "&Demo Input", QKeySequence("Ctrl+D"),
      [this] {
        barcode_->SetDemoInput();
        setWindowModified(true);
      },
      "actionDemoInput");

  QMenu* help = menuBar()->addMenu("&Help");
  help->addAction("&About Quorvel Studio", this, [this] {
    QMessageBox::about(this, "About Quorvel Studio",
                       "<b>Quorvel Studio</b> " QUORVEL_VERSION
                       "<p>Makes, prints, exports and copies linear barcodes "
                       "with the Quorvel BarCode control.</p>");
  });
  help->addAction("About &Qt", qApp, &QApplication::aboutQt);
}

void StudioWindow::connectEvents() {
  BarCodeWidget* b = barcode_;
  connect(b, &BarCodeWidget::BarcodeStyleChange, this, [this](int old) {
    const StyleInfo* style = FindStyle(old);
    logLine(QString("BarcodeStyleChange OldStyle=%1%2")
                .arg(old)
                .arg(style ? QString(" (%1)").arg(
                                 QString::fromUtf8(style->constant_name.data(),
                                                   static_cast<qsizetype>(style->constant_name.size())))
                           : QString()));
  });
  connect(b, &BarCodeWidget::BarcodeInputChange, this,
          [this](const QString& old) { logLine(QString("BarcodeInputChange OldInput=\"%1\"").arg(old)); });
  connect(b, &BarCodeWidget::AutoSizeChange, this,
          [this](int old) { logLine(QString("AutoSizeChange OldAutoSize=%1").arg(old)); });
  connect(b, &BarCodeWidget::InvalidInput, this, [this](const QString& input, int style) {
    logLine(QString("InvalidInput LastValidInput=\"%1\" LastValidStyle=%2").arg(input).arg(style));
  });
  connect(b, &BarCodeWidget::Click, this, [this] { logLine("Click"); });
  connect(b, &BarCodeWidget::DblClick, this, [this] { logLine("DblClick"); });
  const auto mouse = [this](const char* name) {
    return [this, name](int button, int shift, float x, float y) {
      logLine(QString("%1 Button=%2 Shift=%3 x=%4 y=%5").arg(name).arg(button).arg(shift).arg(x).arg(y));
    };
  };
  connect(b, &BarCodeWidget::MouseDown, this, mouse("MouseDown"));
  connect(b, &BarCodeWidget::MouseUp, this, mouse("MouseUp"));
  connect(b, &BarCodeWidget::MouseMove, this, [this](int button, int shift, float x, float y) {
    if (button != 0) // a log of every hover would bury the rest
      logLine(QString("MouseMove Button=%1 Shift=%2 x=%3 y=%4").arg(button).arg(shift).arg(x).arg(y));
  });
  connect(b, &BarCodeWidget::hostNotification, this, [this](const QString& what) {
    if (show_notifications_->isChecked()) logLine("  · " + what);
  });
  connect(b, &BarCodeWidget::OutputsChanged, this, &StudioWindow::showOutputs);
}

void StudioWindow::logLine(const QString& text) {
  log_->appendPlainText(QTime::currentTime().toString("HH:mm:ss.zzz") + "  " + text);
}

void StudioWindow::showOutputs() {
  for (auto it = outputs_.begin(); it != outputs_.end(); ++it) {
    if (it.key() == "Modules") {
      const std::u16string& modules = barcode_->control().State().Modules;
      it.value()->setText(QString("%1: %2").arg(modules.size()).arg(QString::fromStdU16String(modules)));
    } else if (it.key() == "PrinterBarcodeWidth") {
      static const char* const kUnits[] = {"", "", "", "", "", "in", "mm", "cm"};
      const int unit = barcode_->control().PrinterScaleMode();
      it.value()->setText(QString("%1 %2")
                              .arg(barcode_->PrinterBarcodeWidth(), 0, 'f', 4)
                              .arg(unit >= 5 && unit <= 7 ? kUnits[unit] : ""));
    } else {
      it.value()->setText(barcode_->property(it.key().toLatin1().constData()).toString());
    }
    it.value()->setCursorPosition(0);
  }
  if (barcode_->ValidInput()) {
    status_validity_->setText("Valid input: " + barcode_->BarCodeOutput());
  } else {
    status_validity_->setText("Invalid input for this style");
  }
  status_size_->setText(QString("%1 × %2 px").arg(barcode_->width()).arg(barcode_->height()));
}

void StudioWindow::setFormPath(const QString& path) {
  form_path_ = path;
  setWindowFilePath(path.isEmpty() ? "untitled.json" : path);
  setWindowModified(false);
  setWindowTitle(QString("%1[*] — Quorvel Studio").arg(QFileInfo(windowFilePath()).fileName()));
}

bool StudioWindow::openForm(const QString& path) {
  try {
    barcode_->loadForm(path);
  } catch (const Error& e) {
    QMessageBox::critical(this, "Cannot open the form", QString::fromStdString(e.what()));
    return false;
  }
  setFormPath(path);
  editor_->refresh();
  showOutputs();
  logLine("Opened " + path);
  statusBar()->showMessage("Opened " + path, 4000);
  return true;
}

bool StudioWindow::saveForm(const QString& path) {
  try {
    barcode_->saveForm(path);
  } catch (const Error& e) {
    QMessageBox::critical(this, "Cannot save the form", QString::fromStdString(e.what()));
    return false;
  }
  setFormPath(path);
  statusBar()->showMessage("Saved " + path, 4000);
  return true;
}

bool StudioWindow::maybeSave() {
  if (!isWindowModified()) return true;
  const auto answer = QMessageBox::warning(this, "Quorvel Studio", "The form has changed. Save it?",
                                           QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  if (answer == QMessageBox::Save) return save();
  return answer == QMessageBox::Discard;
}

void StudioWindow::closeEvent(QCloseEvent* event) {
  if (maybeSave())
    event->accept();
  else
    event->ignore();
}

void StudioWindow::newForm() {
  if (!maybeSave()) return;
  auto* fresh = new BarCodeWidget;
  fresh->SetDemoInput();
  platform::JsonPropertyStore store;
  fresh->writeProperties(store);
  barcode_->readProperties(store);
  delete fresh;
  setFormPath({});
  logLine("New form");
}

void StudioWindow::open() {
  if (!maybeSave()) return;
  const QString path = QFileDialog::getOpenFileName(this, "Open a form", QFileInfo(form_path_).path(),
                                                    "Barcode forms (*.json);;All files (*)");
  if (!path.isEmpty()) openForm(path);
}

bool StudioWindow::save() {
  if (form_path_.isEmpty()) return saveAs();
  return saveForm(form_path_);
}

bool StudioWindow::saveAs() {
  QString path =
      QFileDialog::getSaveFileName(this, "Save the form", windowFilePath(), "Barcode forms (*.json)");
  if (path.isEmpty()) return false;
  if (QFileInfo(path).suffix().isEmpty()) path += ".json";
  return saveForm(path);
}

void StudioWindow::printOn(QPrinter& printer) {
  printer.setFullPage(true); // (0, 0) is the paper's corner
  auto surface = std::make_shared<platform::qt::PainterSurface>(
      printer,
      printer.printerName().isEmpty() ? std::string("the printer") : printer.printerName().toStdString());
  PrintWith(*barcode_, surface);
  surface->Finish();
}

void StudioWindow::print() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle("Print the barcode");
  if (dialog.exec() != QDialog::Accepted) return;
  try {
    printOn(printer);
    statusBar()->showMessage("Printed on " + printer.printerName(), 4000);
  } catch (const Error& e) {
    QMessageBox::critical(this, "Cannot print", QString::fromStdString(e.what()));
  }
}

void StudioWindow::printPreview() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog preview(&printer, this);
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
    try {
      printOn(*target);
    } catch (const Error& e) {
      QMessageBox::critical(this, "Cannot preview", QString::fromStdString(e.what()));
    }
  });
  preview.exec();
}

bool StudioWindow::exportTo(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  try {
    if (suffix == "png") {
      const QImage picture = barcode_->Picture();
      if (picture.isNull()) throw Error("the input is not valid for this style: there is no picture");
      if (!picture.save(path, "PNG")) throw Error("cannot write " + path.toStdString());
    } else if (suffix == "pdf") {
      QPdfWriter writer(path);
      writer.setResolution(1200);
      writer.setPageSize(QPageSize(PageFor(*barcode_), QPageSize::Millimeter, "Barcode"));
      writer.setPageMargins(QMarginsF(0, 0, 0, 0));
      writer.setCreator("Quorvel Studio");
      auto surface = std::make_shared<platform::qt::PainterSurface>(writer, path.toStdString());
      PrintWith(*barcode_, surface);
      surface->Finish();
    } else if (suffix == "svg") {
      const QSizeF page = PageFor(*barcode_);
      auto surface = std::make_shared<platform::PrinterSurface>(
          platform::PrintTarget::kSvg, path.toStdString(),
          platform::PageSetup{.width_mm = page.width(), .height_mm = page.height()});
      PrintWith(*barcode_, surface);
      surface->Finish();
    } else {
      throw Error("cannot export to \"" + path.toStdString() + "\": the name must end in .png, .pdf or .svg");
    }
  } catch (const Error& e) {
    QMessageBox::critical(this, "Cannot export", QString::fromStdString(e.what()));
    return false;
  }
  statusBar()->showMessage("Exported " + path, 4000);
  return true;
}

void StudioWindow::exportAs(const QString& filter) {
  const QString suffix = filter.section("*.", 1).section(')', 0, 0);
  QString path = QFileDialog::getSaveFileName(
      this, "Export the barcode", QFileInfo(windowFilePath()).completeBaseName() + "." + suffix, filter);
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += "." + suffix;
  exportTo(path);
}

void StudioWindow::copy() {
  try {
    barcode_->CopyToClipboard();
    statusBar()->showMessage(
        barcode_->ValidInput() ? "Picture copied" : "Nothing to copy: the input is not valid", 4000);
  } catch (const Error& e) {
    QMessageBox::critical(this, "Cannot copy", QString::fromStdString(e.what()));
  }
}

} // namespace quorvel::studio
