/*
 * Turns a typed sequence or a list file into numbers and sets them out as a sheet of barcode
 * labels to preview, export or print. The dialog's fields are read afresh into a SheetJob for each
 * action, and MakeSheet then writes the barcode's settings and the numbers to temporary files and
 * runs the quorvel command on them within the process. Preview, export and printing all go through
 * that one path, so they differ only in the output file and the resolution. Printing makes one
 * picture per page and paints it on the printer. The text left by the latest run is kept in
 * messages_, which the callers show to the user.
 */
#include "labels_dialog.h"

#include "apps/quorvel/command.h"
#include "apps/quorvel/print_options.h"
#include "apps/quorvel/sheet.h"
#include "control/printed_number.h"
#include "platform/error.h"
#include "qt/barcode_widget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <limits>
#include <quorvel/quorvel.h>
#include <sstream>
#include <string>

namespace quorvel::studio {

namespace {

// Bounds sequences only, both in the spin box and in SequenceInputs; a list from a file is not
// held to it.
constexpr int kMostLabels = 100000;
constexpr double kPreviewDotsPerInch = 96;
// The pages printed are drawn at this many dots per inch at most: finer than a label printer and
// no heavier than a page needs.
constexpr double kLargestPrintDotsPerInch = 600;
// Recognised by comparing the combo box's current text with it, so no stock sheet may carry the
// same name.
constexpr const char* kCustomSheet = "Custom…";
constexpr int kLargestPageMegabytes = 1024;
// The lines of a list looked at to tell whether it holds numbers as printed.
constexpr qsizetype kLinesToTell = 200;

// QString::number ignores the user's locale, so the decimal sign is always a point. That matters
// because job() joins two of these values with a comma, as in "10.00mm,2.50mm".
QString Millimetres(double value) {
  return QString::number(value, 'f', 2) + "mm";
}

// Carries over the layout alone, not the numbers, which is enough to work out how many labels fit
// on a page.
apps::PrintRequest RequestOf(const SheetJob& job) {
  apps::PrintRequest request;
  request.sheet = job.sheet.toStdString();
  request.label = job.label.toStdString();
  request.margins = job.margins.toStdString();
  request.gap = job.gap.toStdString();
  request.page = job.page.toStdString();
  return request;
}

// A page at a printer's dots is larger than Qt reads by default (an A4 page at 600 dpi is 139 MB
// in 32 bits).
QImage ReadPage(const QString& png) {
  // The limit belongs to the whole process, so it is raised for this one read and put back
  // afterwards. A picture that cannot be read comes back as a null image.
  const int limit = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(kLargestPageMegabytes);
  QImage page = QImageReader(png).read();
  QImageReader::setAllocationLimit(limit);
  return page;
}

} // namespace

// Makes the numbers by counting from start in steps, then puts each into the pattern. A refusal
// gives an empty list and, where reason is not null, the cause; success clears reason, so callers
// can test it for being empty.
QStringList SequenceInputs(const QString& start, qlonglong step, int count, const QString& pattern,
                           QString* reason) {
  const auto refuse = [&](const QString& why) {
    if (reason) *reason = why;
    return QStringList();
  };
  const QString digits = start.trimmed();
  // Eighteen digits fit a qlonglong with room for the steps added below. The test against 128 is
  // needed because isDigit also accepts the digits of other scripts.
  bool whole = !digits.isEmpty() && digits.size() <= 18;
  for (const QChar c : digits)
    whole = whole && c.isDigit() && c.unicode() < 128;
  if (!whole) return refuse("The first number must be a whole number of 1 to 18 digits.");
  if (count < 1 || count > kMostLabels) return refuse(QString("Make 1 to %1 labels.").arg(kMostLabels));
  const qlonglong first = digits.toLongLong();
  // A pattern without the placeholder gets it at the end, so "LOT-" acts as "LOT-{n}" and the
  // labels still differ.
  const QString with_number = pattern.contains("{n}") ? pattern : pattern + "{n}";
  QStringList inputs;
  for (int i = 0; i < count; ++i) {
    const qlonglong value = first + step * i;
    // One negative value refuses the whole sequence, not just its tail: 5 in steps of -3 gives 5,
    // 2, then -1, and nothing is returned.
    if (value < 0) return refuse("The sequence would go below zero.");
    // Pads to the width typed, so "0099" is followed by "0100". A number that outgrows the width
    // is kept whole: "99" is followed by "100".
    QString number = QString::number(value).rightJustified(static_cast<int>(digits.size()), '0');
    inputs << QString(with_number).replace("{n}", number);
  }
  if (reason) reason->clear();
  return inputs;
}

// Takes the first field of each line and passes over lines where that field is empty. The line
// "4006381333931;Pencil" gives 4006381333931. Order and duplicates are kept, since each entry
// becomes a label.
QStringList InputsOfList(const QByteArray& contents) {
  QStringList inputs;
  for (QString line : QString::fromUtf8(contents).split('\n')) {
    // Also removes the carriage return that Windows line ends leave after the split.
    line = line.trimmed();
    if (line.isEmpty()) continue;
    const qsizetype comma = line.indexOf(QRegularExpression("[,;\t]"));
    QString field = (comma < 0 ? line : line.left(comma)).trimmed();
    // The size test keeps a lone quote mark, which both starts and ends with a quote, from being
    // taken for a pair.
    if (field.size() >= 2 && field.startsWith('"') && field.endsWith('"'))
      field = field.mid(1, field.size() - 2);
    field = field.trimmed();
    if (!field.isEmpty()) inputs << field;
  }
  return inputs;
}

// True when each of the first kLinesToTell entries makes a valid symbol as a number with its check
// digit. One entry that fails or throws settles it as false, and so does an empty list, which
// gives no evidence.
bool ReadsAsNumbersAsPrinted(const QStringList& inputs, int style) {
  if (inputs.isEmpty()) return false;
  // An empty style leaves the choice of barcode to FromNumber; a style is named only if it has a
  // check digit.
  const std::string in_style = HasCheckDigit(style) ? std::to_string(style) : std::string();
  for (const QString& input : inputs.mid(0, kLinesToTell)) {
    try {
      if (!Symbol::FromNumber(input.toStdString(), in_style).Valid()) return false;
    } catch (const Error&) {
      return false;
    }
  }
  return true;
}

// Zero means the layout was refused, with the cause in reason when one is given. Callers must test
// for it before dividing by the result or stepping by it.
int LabelsPerPage(const SheetJob& job, QString* reason) {
  try {
    return apps::ParseSheet(RequestOf(job)).LabelsPerPage();
  } catch (const std::exception& e) {
    if (reason) *reason = QString::fromUtf8(e.what());
    return 0;
  }
}

// Writes the sheet to path, whose suffix matters: a png gets the first page only. Messages is
// cleared at the start, so a caller that makes several sheets must collect the text between calls.
// It can hold notes even when the result is true.
bool MakeSheet(qt::BarCodeWidget& barcode, const SheetJob& job, const QString& path, double dots_per_inch,
               QString& messages) {
  messages.clear();
  if (job.inputs.isEmpty()) {
    messages = "There are no numbers to put on the labels.";
    return false;
  }
  // The folder and both files in it go when this function returns, by which time the command has
  // finished with them.
  QTemporaryDir scratch;
  if (!scratch.isValid()) {
    messages = "Cannot make a scratch folder: " + scratch.errorString();
    return false;
  }
  const QString form = scratch.filePath("form.json");
  const QString list = scratch.filePath("inputs.txt");
  QStringList inputs = job.inputs;
  // A picture file holds one page.
  if (QFileInfo(path).suffix().compare("png", Qt::CaseInsensitive) == 0) {
    // Cuts the list to what one page holds: with 24 labels a page, 50 numbers become the first 24.
    const int per_page = LabelsPerPage(job, &messages);
    if (per_page == 0) return false;
    inputs = inputs.mid(0, per_page);
  }
  try {
    // The form hands the widget's present settings to the command, which loads them through
    // --load.
    barcode.saveForm(form);
  } catch (const Error& e) {
    messages = QString::fromUtf8(e.what());
    return false;
  }
  QFile file(list);
  if (!file.open(QIODevice::WriteOnly) || file.write((inputs.join('\n') + '\n').toUtf8()) < 0) {
    messages = "Cannot write " + list;
    return false;
  }
  // Closing flushes what is still buffered, so the command reads the complete list.
  file.close();

  std::vector<std::string> args{"--load",  form.toStdString(), "--batch", list.toStdString(),
                                "--print", path.toStdString(), "--sheet", job.sheet.toStdString()};
  if (job.numbers_as_printed) {
    args.emplace_back("--number");
    if (!job.number_style.isEmpty()) {
      args.emplace_back("-s");
      args.push_back(job.number_style.toStdString());
    }
  }
  // Leaves out the option altogether when its value is empty, rather than passing an empty
  // argument.
  const auto add = [&](const char* option, const QString& value) {
    if (value.isEmpty()) return;
    args.emplace_back(option);
    args.push_back(value.toStdString());
  };
  add("--label", job.label);
  add("--margins", job.margins);
  add("--gap", job.gap);
  add("--page", job.page);
  // Zero or less leaves the resolution out of the arguments, as exportPdf does.
  if (dots_per_inch > 0) add("--printer-dpi", QString::number(dots_per_inch));
  std::ostringstream out, err;
  const int status = apps::RunCommand(args, out, err);
  messages = QString::fromStdString(err.str()).trimmed().replace("quorvel: ", "");
  // Any status but kFailed counts as success provided the file is there, so a run with complaints
  // about some labels still yields a sheet.
  return status != apps::kFailed && QFileInfo::exists(path);
}

LabelsDialog::LabelsDialog(qt::BarCodeWidget& barcode, QWidget* parent) : QDialog(parent), barcode_(barcode) {
  setObjectName("labelsDialog");
  setWindowTitle("Sheet of labels");
  auto* layout = new QHBoxLayout(this);
  auto* settings = new QVBoxLayout;
  layout->addLayout(settings);

  auto* numbers = new QGroupBox("Numbers");
  auto* numbers_form = new QFormLayout(numbers);
  // The two radio buttons end up with the same parent, the group box, and Qt then lets only one of
  // them be checked at a time.
  from_sequence_ = new QRadioButton("A sequence");
  from_sequence_->setObjectName("fromSequence");
  from_sequence_->setChecked(true);
  numbers_form->addRow(from_sequence_);
  start_ = new QLineEdit(QString::fromStdU16String(barcode.control().BarCodeInput()));
  start_->setObjectName("sequenceStart");
  start_->setToolTip("The first number; its leading zeros are kept");
  step_ = new QSpinBox;
  step_->setObjectName("sequenceStep");
  step_->setRange(-1000000, 1000000);
  step_->setValue(1);
  count_ = new QSpinBox;
  count_->setObjectName("sequenceCount");
  count_->setRange(1, kMostLabels);
  count_->setValue(24);
  pattern_ = new QLineEdit("{n}");
  pattern_->setObjectName("sequencePattern");
  pattern_->setToolTip("What each label holds: {n} stands for the number, as in LOT-{n}");
  numbers_form->addRow("Start at", start_);
  numbers_form->addRow("Step", step_);
  numbers_form->addRow("Labels", count_);
  numbers_form->addRow("Each label holds", pattern_);
  from_file_ = new QRadioButton("A list in a file (text or CSV, one a line)");
  from_file_->setObjectName("fromFile");
  numbers_form->addRow(from_file_);
  auto* file_row = new QHBoxLayout;
  file_ = new QLineEdit;
  file_->setObjectName("listFile");
  auto* browse = new QPushButton("Choose…");
  connect(browse, &QPushButton::clicked, this, &LabelsDialog::chooseFile);
  file_row->addWidget(file_, 1);
  file_row->addWidget(browse);
  numbers_form->addRow("File", file_row);
  numbers_as_printed_ = new QCheckBox("Numbers as printed on products, the last digit the check digit");
  numbers_as_printed_->setObjectName("numbersAsPrinted");
  numbers_as_printed_->setToolTip("Each number is checked and becomes the barcode of its kind by its length "
                                  "(13 digits EAN-13, 12 UPC-A, 8 EAN-8, 14 ITF-14), or of the window's "
                                  "style where that style has a check digit. Ticked by itself when the "
                                  "list's check digits are right.");
  numbers_form->addRow(numbers_as_printed_);
  // Runs on each change of the path, whether typed or set by chooseFile, so the tick follows the
  // list.
  connect(file_, &QLineEdit::textChanged, this, &LabelsDialog::followList);
  settings->addWidget(numbers);

  auto* sheet = new QGroupBox("Sheet");
  auto* sheet_form = new QFormLayout(sheet);
  sheet_ = new QComboBox;
  sheet_->setObjectName("sheetStock");
  for (const std::string& name : apps::StockSheetNames())
    sheet_->addItem(QString::fromStdString(name));
  sheet_->addItem(kCustomSheet);
  sheet_form->addRow("Stock", sheet_);
  // Zero is the lowest value, and Qt shows a spin box's special text at its minimum. The label
  // sizes rely on this to show words instead of "0.00 mm".
  const auto length = [&](const char* name, double value) {
    auto* spin = new QDoubleSpinBox;
    spin->setObjectName(name);
    spin->setRange(0, 2000);
    spin->setDecimals(2);
    spin->setSuffix(" mm");
    spin->setValue(value);
    return spin;
  };
  columns_ = new QSpinBox;
  columns_->setObjectName("sheetColumns");
  columns_->setRange(1, 100);
  columns_->setValue(3);
  rows_ = new QSpinBox;
  rows_->setObjectName("sheetRows");
  rows_->setRange(1, 100);
  rows_->setValue(8);
  label_width_ = length("labelWidth", 0);
  label_width_->setSpecialValueText("share the page");
  label_height_ = length("labelHeight", 0);
  label_height_->setSpecialValueText("share the page");
  top_ = length("marginTop", 10);
  left_ = length("marginLeft", 10);
  across_ = length("gapAcross", 2);
  down_ = length("gapDown", 0);
  sheet_form->addRow("Columns", columns_);
  sheet_form->addRow("Rows", rows_);
  sheet_form->addRow("Label width", label_width_);
  sheet_form->addRow("Label height", label_height_);
  sheet_form->addRow("Top margin", top_);
  sheet_form->addRow("Left margin", left_);
  sheet_form->addRow("Gap across", across_);
  sheet_form->addRow("Gap down", down_);
  settings->addWidget(sheet);
  // The measurements apply to the custom sheet alone; job() ignores them for a stock one, so they
  // are greyed out.
  const auto follow_stock = [this] {
    const bool custom = sheet_->currentText() == kCustomSheet;
    for (QWidget* w : std::initializer_list<QWidget*>{columns_, rows_, label_width_, label_height_, top_,
                                                      left_, across_, down_})
      w->setEnabled(custom);
  };
  connect(sheet_, &QComboBox::currentIndexChanged, this, follow_stock);
  // The items were added before the signal was connected, so the first state has to be set by
  // hand.
  follow_stock();

  auto* buttons = new QDialogButtonBox;
  auto* preview = buttons->addButton("Preview", QDialogButtonBox::ActionRole);
  preview->setObjectName("labelsPreview");
  auto* pdf = buttons->addButton("Export PDF…", QDialogButtonBox::ActionRole);
  pdf->setObjectName("labelsExportPdf");
  auto* print = buttons->addButton("Print…", QDialogButtonBox::ActionRole);
  print->setObjectName("labelsPrint");
  buttons->addButton(QDialogButtonBox::Close);
  connect(preview, &QPushButton::clicked, this, &LabelsDialog::refreshPreview);
  connect(pdf, &QPushButton::clicked, this, &LabelsDialog::exportAs);
  connect(print, &QPushButton::clicked, this, &LabelsDialog::print);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  settings->addWidget(buttons);

  auto* right = new QVBoxLayout;
  preview_ = new QLabel;
  preview_->setObjectName("labelsPreviewPage");
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setMinimumSize(360, 480);
  auto* scroll = new QScrollArea;
  scroll->setWidget(preview_);
  scroll->setWidgetResizable(true);
  summary_ = new QLabel;
  summary_->setObjectName("labelsSummary");
  summary_->setWordWrap(true);
  right->addWidget(scroll, 1);
  right->addWidget(summary_);
  layout->addLayout(right, 1);
}

// Reads the fields, and the list file if chosen, anew on every call, so edits to the file are
// picked up. A file that cannot be opened leaves the inputs empty, which MakeSheet refuses.
SheetJob LabelsDialog::job() const {
  SheetJob job;
  if (from_file_->isChecked()) {
    QFile file(file_->text());
    if (file.open(QIODevice::ReadOnly)) job.inputs = InputsOfList(file.readAll());
    job.numbers_as_printed = numbers_as_printed_->isChecked();
    // In the window's style where every number reads in it, as ISBN rather than EAN-13.
    const int style = barcode_.control().BarCodeStyle();
    // The style is set only when the list reads in it; otherwise it stays empty and MakeSheet
    // passes --number without -s.
    if (job.numbers_as_printed && HasCheckDigit(style) && ReadsAsNumbersAsPrinted(job.inputs, style))
      job.number_style = QString::number(style);
  } else {
    job.inputs = SequenceInputs(start_->text(), step_->value(), count_->value(), pattern_->text());
  }
  // A stock sheet is passed by name alone, with label size, margins and gap left empty.
  if (sheet_->currentText() != kCustomSheet) {
    job.sheet = sheet_->currentText();
    return job;
  }
  job.sheet = QString("%1x%2").arg(columns_->value()).arg(rows_->value());
  // A label size is passed on only when both measures are above zero.
  if (label_width_->value() > 0 && label_height_->value() > 0)
    job.label = Millimetres(label_width_->value()) + "x" + Millimetres(label_height_->value());
  // The order is top then left, and for the gap across then down. With the starting values this
  // gives "10.00mm,10.00mm" and "2.00mm,0.00mm" for a "3x8" sheet.
  job.margins = Millimetres(top_->value()) + "," + Millimetres(left_->value());
  job.gap = Millimetres(across_->value()) + "," + Millimetres(down_->value());
  return job;
}

QString LabelsDialog::messages() const {
  return messages_;
}

// Looks for a reason to stop first, and shows it in place of the page. Otherwise it makes the
// first page as a picture and scales it to the view.
void LabelsDialog::refreshPreview() {
  const SheetJob sheet = job();
  QString why;
  // job() drops the reason for a refused sequence, so the sequence is made again here just to get
  // it.
  if (!from_file_->isChecked())
    SequenceInputs(start_->text(), step_->value(), count_->value(), pattern_->text(), &why);
  else if (sheet.inputs.isEmpty())
    why = "No numbers in \"" + file_->text() + "\".";
  const int per_page = why.isEmpty() ? LabelsPerPage(sheet, &why) : 0;
  if (per_page == 0) {
    preview_->setPixmap({});
    preview_->setText(why);
    summary_->setText(why);
    return;
  }
  QTemporaryDir scratch;
  const QString png = scratch.filePath("page.png");
  const bool made = MakeSheet(barcode_, sheet, png, kPreviewDotsPerInch, messages_);
  const QImage page(png);
  // The whole page in the room there is.
  const QSize room = preview_->parentWidget() ? preview_->parentWidget()->size() : preview_->size();
  preview_->setPixmap(made ? QPixmap::fromImage(page.scaled(room - QSize(8, 8), Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation))
                           : QPixmap());
  // Rounds up, so a part-filled page counts: 50 labels at 24 a page give (50 + 23) / 24 = 3. It
  // uses the full list, though the picture holds one page.
  const auto pages = (sheet.inputs.size() + per_page - 1) / per_page;
  QString summary = QString("%1 labels, %2 a page: %3 %4. The first page is shown.")
                        .arg(sheet.inputs.size())
                        .arg(per_page)
                        .arg(pages)
                        .arg(pages == 1 ? "page" : "pages");
  if (!messages_.isEmpty()) summary += "\n" + messages_;
  summary_->setText(summary);
}

bool LabelsDialog::exportPdf(const QString& path) {
  return MakeSheet(barcode_, job(), path, 0, messages_);
}

// Makes and paints one page at a time, so only one large page image is held at once. Stops at the
// first page that fails, with the cause in messages_.
bool LabelsDialog::printOn(QPrinter& printer) {
  SheetJob sheet = job();
  const int per_page = LabelsPerPage(sheet, &messages_);
  if (per_page == 0) return false;
  // A printer at 1200 dpi gets pages made at 600, and one at 300 gets them at 300.
  const double dpi = std::min<double>(printer.resolution(), kLargestPrintDotsPerInch);
  // Must come before painting begins. It puts the origin at the corner of the paper instead of the
  // printable area, so the sheet's own margins count from the paper's edge.
  printer.setFullPage(true);
  QPainter painter;
  QTemporaryDir scratch;
  const QStringList all = sheet.inputs;
  QString notes;
  // With 50 labels at 24 a page, first is 0, 24 and 48, and the last slice holds two. The value
  // also gives each picture its own name.
  for (qsizetype first = 0; first < all.size(); first += per_page) {
    sheet.inputs = all.mid(first, per_page);
    const QString png = scratch.filePath(QString("page-%1.png").arg(first));
    if (!MakeSheet(barcode_, sheet, png, dpi, messages_)) return false;
    // The next MakeSheet clears messages_, so the notes of each page are gathered here and put
    // back at the end.
    if (!messages_.isEmpty()) notes += messages_ + "\n";
    const QImage page = ReadPage(png);
    if (page.isNull()) {
      messages_ = "Cannot read the page made for the printer";
      return false;
    }
    // The print job is begun only once the first page has been made and read, so a failure before
    // that sends nothing to the printer. Later pages need newPage instead.
    if (first == 0 ? !painter.begin(&printer) : !printer.newPage()) {
      messages_ = "Cannot print on " + printer.printerName();
      return false;
    }
    // Drawing into the viewport's rectangle stretches the picture to the full page, which makes up
    // for a resolution that was capped.
    painter.drawImage(painter.viewport(), page);
  }
  painter.end();
  messages_ = notes.trimmed();
  return true;
}

// Sets or clears the tick by what the list holds, overriding a choice made by hand. A path that
// cannot be opened, such as one half typed, leaves the tick as it was.
void LabelsDialog::followList() {
  QFile file(file_->text());
  if (!file.open(QIODevice::ReadOnly)) return;
  const QStringList inputs = InputsOfList(file.readAll());
  // Tries the window's style first, then -1 for no particular style, so a list of ordinary product
  // numbers is still recognised when the window is set to something else.
  numbers_as_printed_->setChecked(ReadsAsNumbersAsPrinted(inputs, barcode_.control().BarCodeStyle()) ||
                                  ReadsAsNumbersAsPrinted(inputs, -1));
}

void LabelsDialog::chooseFile() {
  const QString path =
      QFileDialog::getOpenFileName(this, "A list of numbers", {}, "Lists (*.txt *.csv);;All files (*)");
  if (path.isEmpty()) return;
  // Changing the text runs followList at once, so the tick is settled before the preview reads it.
  // The radio button must also be switched first, or the preview would show the sequence.
  file_->setText(path);
  from_file_->setChecked(true);
  refreshPreview();
}

void LabelsDialog::exportAs() {
  QString path = QFileDialog::getSaveFileName(this, "Export the sheet", "labels.pdf", "PDF document (*.pdf)");
  if (path.isEmpty()) return;
  // A bare name such as "labels" becomes "labels.pdf"; a suffix that was typed is kept, and
  // MakeSheet goes by it.
  if (QFileInfo(path).suffix().isEmpty()) path += ".pdf";
  if (!exportPdf(path))
    QMessageBox::critical(this, "Cannot export the sheet", messages_);
  else if (!messages_.isEmpty())
    QMessageBox::information(this, "Sheet exported", messages_);
}

void LabelsDialog::print() {
  // The dialog writes the user's choices into this printer object, and printOn then reads the
  // resolution from it.
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  if (!printOn(printer)) QMessageBox::critical(this, "Cannot print the sheet", messages_);
}

} // namespace quorvel::studio
