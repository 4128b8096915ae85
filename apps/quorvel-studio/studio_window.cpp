/*
 * Runs the main window around one hidden BarCodeWidget that holds the form being edited, with the
 * property editor, the outputs and the event log following its signals. Opening, saving and
 * starting a form end in setFormPath(), which also clears the modified flag that maybeSave() asks
 * about before a form is replaced or the window closes. Picture export and copying take the
 * drawing made for the screen, while printing and export for print go through PrintWith() on a
 * surface of their own. exportTo() and exportForPrintTo() return false with the reason in
 * last_error_, which their menu handlers show.
 */
#include "studio_window.h"

#include "headless/cairo_surface.h"
#include "headless/json_store.h"
#include "headless/printer_surface.h"
#include "headless/vector_picture.h"
#include "labels_dialog.h"
#include "platform/error.h"
#include "property_editor.h"
#include "qt/barcode_widget.h"
#include "qt/host/painter_surface.h"
#include "symbologies/styles.h"
#include "zoom_view.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTime>
#include <QToolBar>
#include <QVBoxLayout>
#include <quorvel/version.h>

namespace quorvel::studio {

namespace {

using qt::BarCodeWidget;

// Shared by PageFor(), which adds it on both sides, and PrintWith(), which starts the barcode at
// it. The two must agree or the barcode would sit off the middle of its page.
constexpr double kMarginMm = 20;
constexpr int kRecentFiles = 8;
constexpr const char* kRecentKey = "recentFiles";
constexpr const char* kSvgMime = "image/svg+xml";

// A QSettings cannot be copied; returning it works because the object is built straight in the
// caller. Organisation and application are spelled out, so the place does not depend on the names
// main() sets.
QSettings StudioSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quorvel", "Quorvel Studio");
}

// The page a barcode of this size prints on with margins all round, in millimetres.
QSizeF PageFor(BarCodeWidget& barcode) {
  auto& control = barcode.control();
  // There are 1440 twips to the inch and 25.4 mm to the inch. With inches as the unit the factor
  // is 25.4, so a barcode of 2 by 1 inches with text gets a page of 50.8 + 40 = 90.8 mm by 25.4 +
  // 8 + 40 = 73.4 mm.
  const double per_unit_mm = platform::TwipsPerRealUnit(control.PrinterScaleMode()) / 1440 * 25.4;
  // A flat allowance of 8 mm for the line of text, not measured from the printer's font.
  const double text_mm = control.IncludeText() != quorvel::qv_None ? 8 : 0;
  return {control.PrinterBarcodeWidth() * per_unit_mm + 2 * kMarginMm,
          control.PrinterBarcodeHeight() * per_unit_mm + text_mm + 2 * kMarginMm};
}

// BarcodePrint at the margin on a printer object, which is then taken away again.
void PrintWith(BarCodeWidget& barcode, const std::shared_ptr<platform::Surface>& printer) {
  // The printer object is lent to the widget for this one call. It is taken away on both ways out,
  // because the surface paints on a device that belongs to the caller and may be gone soon after.
  // Calling Finish() is left to the caller.
  barcode.setPrinterObj(printer);
  try {
    const auto unit = barcode.control().PrinterScaleMode();
    // BarcodePrint() is given its position in the barcode's own paper unit, so the margin is
    // converted first: 20 mm is about 0.787 in inches. The one value serves for both directions.
    const auto at = static_cast<float>(printer->ScaleX(kMarginMm, platform::kUnitMillimeters, unit));
    barcode.BarcodePrint(at, at);
  } catch (...) {
    barcode.setPrinterObj(nullptr);
    throw;
  }
  barcode.setPrinterObj(nullptr);
}

void WriteWhole(const QString& path, const QByteArray& bytes) {
  // QSaveFile writes beside the target and puts the new file in place at commit(). When opening or
  // writing fails, commit() is not reached and a file already there keeps its old contents.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw Error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

} // namespace

StudioWindow::StudioWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("StudioWindow");
  // The control's own widget stays out of sight: the zoomed view shows its picture.
  barcode_ = new BarCodeWidget(this);
  barcode_->setObjectName("barCode");
  barcode_->hide();
  // Set before the editor is built and the events are connected, so the editor starts with the
  // sample and the log does not open with its changes.
  barcode_->SetDemoInput();

  zoom_ = new ZoomView(*barcode_);
  editor_ = new PropertyEditor(*barcode_);
  // The modified flag hangs on edited, which stands for a change by the user. Other code that
  // changes the widget has to set or clear the flag itself.
  connect(editor_, &PropertyEditor::edited, this, [this] { setWindowModified(true); });
  auto* editor_scroll = new QScrollArea;
  editor_scroll->setWidget(editor_);
  editor_scroll->setWidgetResizable(true);
  editor_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* split = new QSplitter(Qt::Vertical);
  split->setObjectName("mainSplit");
  split->addWidget(zoom_);
  split->addWidget(editor_scroll);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  split->setChildrenCollapsible(false);
  setCentralWidget(split);

  // The order matters: buildMenus() lists the docks it finds in the View menu, and connectEvents()
  // uses the log and the check box that buildDocks() makes.
  buildDocks();
  buildMenus();
  connectEvents();

  status_validity_ = new QLabel;
  status_size_ = new QLabel;
  statusBar()->addPermanentWidget(status_validity_, 1);
  statusBar()->addPermanentWidget(status_size_);
  // Fills the two status labels, so it has to come after they are made; from here on
  // OutputsChanged keeps them up to date.
  showOutputs();
  setFormPath({});
  resize(1180, 800);
  split->setSizes({440, 360});
  // Key events go to the widget with the focus, so the filter sits on the application to see them
  // before a text field does. eventFilter() then narrows them to this window.
  qApp->installEventFilter(this);
  statusBar()->showMessage("Ready", 3000);
}

StudioWindow::~StudioWindow() {
  // Taken off before the child widgets are destroyed, so that no event reaches eventFilter() while
  // the window is coming apart.
  qApp->removeEventFilter(this);
}

void StudioWindow::buildDocks() {
  auto* outputs = new QWidget;
  auto* form = new QFormLayout(outputs);
  // The first name is the property showOutputs() reads. Modules and PrinterBarcodeWidth have
  // branches of their own there, so renaming one of them here means renaming it there too.
  const std::pair<const char*, const char*> shown[] = {
      {"BarCodeOutput", "Encoded as"}, {"CheckCode", "Check character"},
      {"ISBNOutput", "ISBN"},          {"UpcEanCountry", "Country"},
      {"ValidInput", "Accepted"},      {"PrinterBarcodeWidth", "Width on paper"},
      {"Modules", "Modules"},
  };
  for (const auto& [name, label] : shown) {
    auto* field = new QLineEdit;
    field->setReadOnly(true);
    field->setObjectName(QString("output_") + name);
    field->setToolTip(name);
    if (QString(name) == "Modules") field->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    outputs_.insert(name, field);
    form->addRow(label, field);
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
  // Beyond 5000 lines the oldest are dropped, which bounds the memory a long session takes.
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
  // Makes a menu action and hands it back so that the caller can also put it on a toolbar. The
  // slot may be a method of the window or a lambda. The object name is how the action is found
  // again, as actionCopy is below.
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
  recent_menu_ = file->addMenu("Open &Recent");
  recent_menu_->setObjectName("menuRecent");
  fillRecentMenu();
  tools->addAction(
      add(file, "&Save", QKeySequence::Save, &StudioWindow::save, "actionSave", "document-save"));
  add(file, "Save &As…", QKeySequence::SaveAs, &StudioWindow::saveAs, "actionSaveAs");
  file->addSeparator();
  QMenu* exports = file->addMenu("&Export Picture");
  add(
      exports, "As &PNG…", QKeySequence("Ctrl+E"), [this] { exportAs("PNG picture (*.png)"); },
      "actionExportPng");
  add(
      exports, "As &SVG…", QKeySequence("Ctrl+Alt+E"), [this] { exportAs("SVG drawing (*.svg)"); },
      "actionExportSvg");
  add(
      exports, "As P&DF…", QKeySequence("Ctrl+Shift+E"), [this] { exportAs("PDF document (*.pdf)"); },
      "actionExportPdf");
  add(file, "Export for Prin&t…", QKeySequence("Ctrl+Shift+T"), &StudioWindow::exportForPrint,
      "actionExportForPrint");
  tools->addAction(add(file, "Sheet of &Labels…", QKeySequence("Ctrl+L"), &StudioWindow::labels,
                       "actionLabels", "x-office-document"));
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
  // setShortcuts() replaces the list, so the usual copy key is named again. Inside a text field
  // eventFilter() leaves that key to the field; Ctrl+Shift+C still copies the picture from there.
  findChild<QAction*>("actionCopy")->setShortcuts({QKeySequence::Copy, QKeySequence("Ctrl+Shift+C")});
  // The sample bypasses the property editor and so brings no edited signal; the flag is set here
  // by hand.
  add(
      edit, "&Sample Input", QKeySequence("Ctrl+D"),
      [this] {
        barcode_->SetDemoInput();
        setWindowModified(true);
      },
      "actionDemoInput");

  QMenu* view = menuBar()->addMenu("&View");
  QToolBar* zoom_bar = addToolBar("Zoom");
  zoom_bar->setObjectName("zoomToolBar");
  const auto zoom_action = [&](const QString& text, QKeySequence keys, auto slot, const char* name) {
    QAction* action = add(view, text, keys, slot, name);
    zoom_bar->addAction(action);
    return action;
  };
  zoom_action(
      "&Fit", QKeySequence("Ctrl+0"), [this] { zoom_->fit(); }, "actionZoomFit");
  zoom_action(
      "&100 %", QKeySequence("Ctrl+1"), [this] { zoom_->setZoom(1); }, "actionZoom100");
  zoom_action(
      "&200 %", QKeySequence("Ctrl+2"), [this] { zoom_->setZoom(2); }, "actionZoom200");
  // The factors 1.25 here and 0.8 below are each other's inverse, so one step in and one step out
  // end at the zoom they began with.
  zoom_action(
      "Zoom &In", QKeySequence::ZoomIn, [this] { zoom_->zoomBy(1.25); }, "actionZoomIn");
  zoom_action(
      "Zoom &Out", QKeySequence::ZoomOut, [this] { zoom_->zoomBy(0.8); }, "actionZoomOut");
  zoom_label_ = new QLabel;
  zoom_label_->setObjectName("zoomLabel");
  zoom_label_->setMinimumWidth(60);
  zoom_label_->setAlignment(Qt::AlignCenter);
  zoom_bar->addWidget(zoom_label_);
  // Shows the factor as a percentage, 1.25 as "125 %", with a note while the view fits itself to
  // the window. It is called once below because the signal tells of later changes, not of the zoom
  // at the start.
  const auto show_zoom = [this](double zoom) {
    zoom_label_->setText(QString("%1 %").arg(qRound(zoom * 100)) + (zoom_->fitting() ? " (fit)" : ""));
  };
  connect(zoom_, &ZoomView::zoomChanged, this, show_zoom);
  show_zoom(zoom_->zoom());
  view->addSeparator();
  for (QDockWidget* dock : findChildren<QDockWidget*>())
    view->addAction(dock->toggleViewAction());

  QMenu* help = menuBar()->addMenu("&Help");
  help->addAction("&About Quorvel Studio", this, [this] {
    QMessageBox::about(this, "About Quorvel Studio",
                       "<b>Quorvel Studio</b> " QUORVEL_VERSION
                       "<p>Makes, prints, exports and copies linear barcodes "
                       "and sheets of labels with the Quorvel BarCode control.</p>");
  });
  help->addAction("About &Qt", qApp, &QApplication::aboutQt);
}

// A window's shortcuts come before the keys a text field would take for itself (Ctrl+E, Ctrl+D
// and the like move or delete in a line edit).
bool StudioWindow::eventFilter(QObject* watched, QEvent* event) {
  // Before a shortcut runs, Qt asks the focused widget with this event whether it wants the key. A
  // widget that accepts gets it as an ordinary key press and the shortcut does not run.
  if (event->type() != QEvent::ShortcutOverride) return QMainWindow::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  // The filter sees the whole application. Events for dialogs and other top-level windows pass
  // through untouched, so their fields keep their keys.
  if (widget == nullptr || widget->window() != this) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Copying, cutting and pasting text stay the text field's.
  const bool text_field = qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget);
  for (const auto keys : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
                          QKeySequence::Redo, QKeySequence::SelectAll})
    if (text_field && key->matches(keys)) return false;
  // One key press with its modifiers is compared, so a shortcut made of several presses would not
  // match exactly here.
  const QKeySequence pressed(key->keyCombination());
  for (const QAction* action : findChildren<QAction*>())
    for (const QKeySequence& shortcut : action->shortcuts())
      if (action->isEnabled() && shortcut.matches(pressed) == QKeySequence::ExactMatch) {
        // Ignored and held back from the field, the event counts as not wanted, so Qt goes on to
        // run the shortcut. A disabled action is passed over above and leaves its key to the
        // field.
        event->ignore();
        return true;
      }
  return false;
}

void StudioWindow::connectEvents() {
  BarCodeWidget* b = barcode_;
  connect(b, &BarCodeWidget::BarcodeStyleChange, this, [this](int old) {
    // A number with no known style gives null here and is logged without a name.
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
    // name is captured as a pointer, which holds for the string literals passed below. One maker
    // serves both events, as they carry the same arguments.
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
  // The box is read when a notification arrives, so ticking it affects later lines and brings back
  // none that were skipped.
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
      // Modules is taken from the control's state and not read as a property. The number in front
      // is the length of the string.
      const std::u16string& modules = barcode_->control().State().Modules;
      it.value()->setText(QString("%1: %2").arg(modules.size()).arg(QString::fromStdU16String(modules)));
    } else if (it.key() == "PrinterBarcodeWidth") {
      // Indexed by the paper unit's number, of which 5, 6 and 7 are inches, millimetres and
      // centimetres. With unit 6 a width of 40.5 reads "40.5000 mm"; a number outside 5 to 7 shows
      // the width without a unit and never reaches the table.
      static const char* const kUnits[] = {"", "", "", "", "", "in", "mm", "cm"};
      const int unit = barcode_->control().PrinterScaleMode();
      it.value()->setText(QString("%1 %2")
                              .arg(barcode_->PrinterBarcodeWidth(), 0, 'f', 4)
                              .arg(unit >= 5 && unit <= 7 ? kUnits[unit] : ""));
    } else {
      it.value()->setText(barcode_->property(it.key().toLatin1().constData()).toString());
    }
    // setText() leaves the cursor at the end, which would scroll a long value such as Modules to
    // its tail. This shows its beginning.
    it.value()->setCursorPosition(0);
  }
  // An input with another reading is accepted too, so this must be asked before ValidInput(); the
  // other way round the status would say "Encoded as" and hide the warning.
  if (const QString other = PropertyEditor::OtherNumberText(*barcode_); !other.isEmpty()) {
    status_validity_->setText(other);
  } else if (barcode_->ValidInput()) {
    status_validity_->setText("Encoded as " + barcode_->BarCodeOutput());
  } else {
    status_validity_->setText(PropertyEditor::RejectionText(*barcode_));
  }
  const QImage picture = barcode_->Picture();
  status_size_->setText(QString("%1 × %2 px").arg(picture.width()).arg(picture.height()));
}

void StudioWindow::setFormPath(const QString& path) {
  // form_path_ stays empty for a form without a file, which is how save() knows to ask for a name.
  // The window's path gets "untitled.json" instead, and the dialogs take their suggested names
  // from that.
  form_path_ = path;
  setWindowFilePath(path.isEmpty() ? "untitled.json" : path);
  setWindowModified(false);
  // [*] is the place where Qt puts its mark while the window is modified; without it in the title
  // the flag would not show.
  setWindowTitle(QString("%1[*] — Quorvel Studio").arg(QFileInfo(windowFilePath()).fileName()));
}

QStringList StudioWindow::recentFiles() const {
  return StudioSettings().value(kRecentKey).toStringList();
}

void StudioWindow::remember(const QString& path) {
  QStringList files = recentFiles();
  // The absolute path is stored, so a form opened once by a relative and once by a full path makes
  // one entry.
  const QString full = QFileInfo(path).absoluteFilePath();
  // Removing before prepending moves a known form to the top without a second entry. With eight
  // stored, reopening one keeps eight, while a new one makes nine and the loop below drops the
  // oldest.
  files.removeAll(full);
  files.prepend(full);
  while (files.size() > kRecentFiles)
    files.removeLast();
  StudioSettings().setValue(kRecentKey, files);
  fillRecentMenu();
}

void StudioWindow::fillRecentMenu() {
  recent_menu_->clear();
  const QStringList files = recentFiles();
  for (int i = 0; i < files.size(); ++i) {
    const QString path = files[i];
    // The number doubles as the key for the entry, which works because kRecentFiles keeps it to
    // one digit. The path is captured by value, as the list it comes from ends with this method.
    QAction* action = recent_menu_->addAction(QString("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()),
                                              this, [this, path] {
                                                if (maybeSave()) openForm(path);
                                              });
    action->setToolTip(path);
    action->setObjectName(QString("recentFile%1").arg(i));
  }
  if (files.isEmpty()) recent_menu_->addAction("No forms yet")->setEnabled(false);
  recent_menu_->addSeparator();
  recent_menu_->addAction("&Clear the List", this, [this] {
    StudioSettings().remove(kRecentKey);
    fillRecentMenu();
  });
}

// Does not ask about unsaved changes: open() and the recent menu call maybeSave() first, and
// main() comes here before the user could have edited.
bool StudioWindow::openForm(const QString& path) {
  try {
    barcode_->loadForm(path);
  } catch (const Error& e) {
    QMessageBox::critical(this, "Cannot open the form", QString::fromStdString(e.what()));
    return false;
  }
  // Reached after a successful load, so a form that fails leaves the path, the recent list and the
  // modified flag as they were.
  setFormPath(path);
  remember(path);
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
    // The false returned after this message matters to maybeSave(): a save that failed keeps the
    // form open and its changes from being dropped.
    QMessageBox::critical(this, "Cannot save the form", QString::fromStdString(e.what()));
    return false;
  }
  setFormPath(path);
  remember(path);
  statusBar()->showMessage("Saved " + path, 4000);
  return true;
}

// True means the present form may go: it was unchanged, has been saved or is given up. Cancelling
// here, cancelling the file dialog or a failed save all give false, and the caller must then stop.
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
  // A new form is made by copying the properties of a fresh widget through a store. barcode_
  // itself must stay the same object, since the zoom view and the editor were built on a reference
  // to it and the events are connected to it.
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
  // A name without a suffix gets one, so "label" becomes "label.json"; a suffix typed by the user
  // is kept.
  if (QFileInfo(path).suffix().isEmpty()) path += ".json";
  return saveForm(path);
}

void StudioWindow::printOn(QPrinter& printer) {
  printer.setFullPage(true); // (0, 0) is the paper's corner
  // A printer that has no name still needs one for the surface, hence the general words.
  auto surface = std::make_shared<platform::qt::PainterSurface>(
      printer,
      printer.printerName().isEmpty() ? std::string("the printer") : printer.printerName().toStdString());
  PrintWith(*barcode_, surface);
  // Finished after PrintWith() has taken the surface off the widget. An error on the way skips
  // this and goes to print() or printPreview(), which show it under their own titles.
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
  // The preview asks for painting when it opens and again when its page settings change, so the
  // barcode is printed anew for each request. Errors are caught inside the handler because an
  // exception must not travel through Qt's event handling.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
    try {
      printOn(*target);
    } catch (const Error& e) {
      QMessageBox::critical(this, "Cannot preview", QString::fromStdString(e.what()));
    }
  });
  preview.exec();
}

// The picture's boxes and text as the control's surface drew them, from one more build.
QByteArray StudioWindow::vectorPicture(const char* format) {
  // The recording is a feature of the cairo surface; on another kind the cast gives null and the
  // export ends in an error.
  auto* surface = dynamic_cast<platform::CairoSurface*>(&barcode_->control().Host().ControlSurface());
  if (surface == nullptr) throw Error("this surface keeps no record of its drawing");
  platform::DrawingRecord record;
  // The surface is handed a pointer to a local record, so the observer has to be taken off both
  // after a failed rebuild and after a good one. Left on, it would point at a record that no
  // longer exists.
  surface->SetDrawingObserver(&record);
  try {
    // The rebuild is done for its drawing calls, which the observer writes down; the record would
    // stay empty without it.
    barcode_->control().RebuildBarcode();
  } catch (...) {
    surface->SetDrawingObserver(nullptr);
    throw;
  }
  surface->SetDrawingObserver(nullptr);
  // The picture keeps its size on paper: one of its pixels is one of the screen's.
  const double dots_per_inch = 1440 / barcode_->control().State().TwipsPerPixelY;
  // The scale is points per pixel. At 15 twips a pixel the screen has 1440 / 15 = 96 dots per
  // inch, so the scale is 72 / 96 = 0.75 and a picture 200 pixels wide comes out at 150 points.
  // The format name is dereferenced unchecked, so it must be one the library knows; the callers
  // here pass "svg" or "pdf".
  const auto bytes =
      platform::RenderVectorPicture(record, *platform::PictureFormatNamed(format), 72 / dots_per_inch);
  // This constructor copies the bytes, so the local buffer may go when the method returns.
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

bool StudioWindow::exportTo(const QString& path) {
  // The name's ending picks the format, in lower case so that "LABEL.PNG" counts as well. Ending
  // and input are both checked before anything is written, so a refusal leaves a file of that name
  // alone.
  const QString suffix = QFileInfo(path).suffix().toLower();
  try {
    if (suffix != "png" && suffix != "svg" && suffix != "pdf")
      throw Error("cannot export to \"" + path.toStdString() + "\": the name must end in .png, .svg or .pdf");
    if (!barcode_->ValidInput())
      throw Error("there is no picture: " + PropertyEditor::RejectionText(*barcode_).toStdString());
    if (suffix == "png") {
      const QImage picture = barcode_->Picture();
      if (picture.isNull() || !picture.save(path, "PNG")) throw Error("cannot write " + path.toStdString());
    } else {
      WriteWhole(path, vectorPicture(suffix == "svg" ? "svg" : "pdf"));
    }
  } catch (const Error& e) {
    // The reason is kept and not shown, so the method can be called without a dialog appearing;
    // exportAs() puts it in a message box.
    last_error_ = QString::fromStdString(e.what());
    return false;
  }
  statusBar()->showMessage("Exported " + path, 4000);
  return true;
}

bool StudioWindow::exportForPrintTo(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  try {
    if (suffix == "pdf") {
      QPdfWriter writer(path);
      // The surface's dots are 1/1200 inch, about 0.021 mm, fine enough to place narrow bars
      // closely.
      writer.setResolution(1200);
      // The page is cut to the barcode with its margins. The writer's own margins are set to zero
      // next, because PrintWith() already keeps its distance and a second margin would push the
      // barcode off centre.
      writer.setPageSize(QPageSize(PageFor(*barcode_), QPageSize::Millimeter, "Barcode"));
      writer.setPageMargins(QMarginsF(0, 0, 0, 0));
      writer.setCreator("Quorvel Studio");
      // The surface paints on writer, which is declared before it and so is destroyed after it.
      auto surface = std::make_shared<platform::qt::PainterSurface>(writer, path.toStdString());
      PrintWith(*barcode_, surface);
      surface->Finish();
    } else if (suffix == "svg") {
      const QSizeF page = PageFor(*barcode_);
      // This surface takes its page in millimetres, just as PageFor() gives it, so the SVG gets
      // the same page size as the PDF.
      auto surface = std::make_shared<platform::PrinterSurface>(
          platform::PrintTarget::kSvg, path.toStdString(),
          platform::PageSetup{.width_mm = page.width(), .height_mm = page.height()});
      PrintWith(*barcode_, surface);
      surface->Finish();
    } else {
      throw Error("cannot export for print to \"" + path.toStdString() +
                  "\": the name must end in .pdf or .svg");
    }
  } catch (const Error& e) {
    last_error_ = QString::fromStdString(e.what());
    return false;
  }
  statusBar()->showMessage("Exported the printed layout to " + path, 4000);
  return true;
}

void StudioWindow::exportAs(const QString& filter) {
  // Takes the ending out of the filter: "PNG picture (*.png)" gives "png)" after the first cut and
  // "png" after the second. A filter passed here therefore needs one pattern of this shape.
  const QString suffix = filter.section("*.", 1).section(')', 0, 0);
  QString path = QFileDialog::getSaveFileName(
      this, "Export the picture", QFileInfo(windowFilePath()).completeBaseName() + "." + suffix, filter);
  if (path.isEmpty()) return;
  // Added just when no ending was typed. A different one that exportTo() knows is respected, and
  // decides the format over the filter chosen in the menu.
  if (QFileInfo(path).suffix().isEmpty()) path += "." + suffix;
  if (!exportTo(path)) QMessageBox::critical(this, "Cannot export", last_error_);
}

void StudioWindow::exportForPrint() {
  // The suggested name ends in "-print", so that it does not meet the file exportAs() suggests for
  // a PDF of the same form.
  QString path = QFileDialog::getSaveFileName(this, "Export the printed layout",
                                              QFileInfo(windowFilePath()).completeBaseName() + "-print.pdf",
                                              "PDF document (*.pdf);;SVG drawing (*.svg)");
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += ".pdf";
  if (!exportForPrintTo(path)) QMessageBox::critical(this, "Cannot export", last_error_);
}

void StudioWindow::copy() {
  if (!barcode_->ValidInput()) {
    statusBar()->showMessage("Nothing to copy: " + PropertyEditor::RejectionText(*barcode_), 4000);
    return;
  }
  try {
    auto* data = new QMimeData;
    // Both forms are offered together and the program that pastes takes the one it understands.
    // The SVG needs one more rebuild of the barcode, in vectorPicture(), which may throw.
    data->setImageData(barcode_->Picture());
    data->setData(kSvgMime, vectorPicture("svg"));
    // The clipboard takes ownership of data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    statusBar()->showMessage("Picture copied, as a bitmap and as SVG", 4000);
  } catch (const Error& e) {
    QMessageBox::critical(this, "Cannot copy", QString::fromStdString(e.what()));
  }
}

void StudioWindow::labels() {
  LabelsDialog dialog(*barcode_, this);
  dialog.resize(900, 640);
  // The dialog is shown with its first page already drawn, since the preview is made before exec()
  // starts.
  dialog.refreshPreview();
  dialog.exec();
}

} // namespace quorvel::studio
