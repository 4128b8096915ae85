// A sheet of labels, one barcode each in the window's settings, from a sequence of numbers or a
// list of them in a file: previewed, printed and exported as PDF. The sheet is laid out by the
// command's own sheet code, so a sheet made here is the one `quorvel --sheet` makes.
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QRadioButton;
class QSpinBox;

namespace quorvel::qt {
class BarCodeWidget;
}

namespace quorvel::studio {

// The inputs of a sequence: count numbers from start by step, each as wide as start (its leading
// zeros kept) and put into pattern where it says {n} (after it, when it does not). Empty, with
// the reason, when start is not a whole number or a number would fall below zero.
QStringList SequenceInputs(const QString& start, qlonglong step, int count, const QString& pattern,
                           QString* reason = nullptr);
// One input a line of a text or CSV file: the line's first field, without quotes and spaces;
// blank lines left out.
QStringList InputsOfList(const QByteArray& contents);
// Whether a list reads as numbers as printed, each with its right check digit: in the style given
// where it has check digits, else (a style of -1 included) each in the style of its length. Its
// first lines are enough to tell.
bool ReadsAsNumbersAsPrinted(const QStringList& inputs, int style);

// What a sheet is made of and where it goes.
struct SheetJob {
  QStringList inputs;
  // The inputs are numbers as printed, check digit last, in number_style (the style's number)
  // or, where it is empty, each in the style of its length.
  bool numbers_as_printed = false;
  QString number_style;
  QString sheet = "A4-3x8"; // a stock, or COLSxROWS with the lengths below
  QString label, margins, gap, page;
};

// The sheet as a PDF (every page) or a PNG (the first page) at dots_per_inch: the command's sheet
// run over the window's form. False, with the command's messages, when it could not be made;
// a rejected input is a note in messages and takes no label, the next input taking its place.
bool MakeSheet(qt::BarCodeWidget& barcode, const SheetJob& job, const QString& path, double dots_per_inch,
               QString& messages);
// Labels a page of the job's sheet holds; 0, with the reason, for a sheet that does not fit.
int LabelsPerPage(const SheetJob& job, QString* reason = nullptr);

class LabelsDialog : public QDialog {
  Q_OBJECT

public:
  explicit LabelsDialog(qt::BarCodeWidget& barcode, QWidget* parent = nullptr);

  SheetJob job() const;
  // The preview of the first page, made again.
  void refreshPreview();
  bool exportPdf(const QString& path);
  bool printOn(QPrinter& printer);
  QString messages() const;

private:
  void chooseFile();
  // Numbers as printed is ticked as the list chosen reads.
  void followList();
  void exportAs();
  void print();

  qt::BarCodeWidget& barcode_;
  QRadioButton* from_sequence_ = nullptr;
  QRadioButton* from_file_ = nullptr;
  QLineEdit* start_ = nullptr;
  QSpinBox* step_ = nullptr;
  QSpinBox* count_ = nullptr;
  QLineEdit* pattern_ = nullptr;
  QLineEdit* file_ = nullptr;
  QCheckBox* numbers_as_printed_ = nullptr;
  QComboBox* sheet_ = nullptr;
  QSpinBox* columns_ = nullptr;
  QSpinBox* rows_ = nullptr;
  QDoubleSpinBox* label_width_ = nullptr;
  QDoubleSpinBox* label_height_ = nullptr;
  QDoubleSpinBox* top_ = nullptr;
  QDoubleSpinBox* left_ = nullptr;
  QDoubleSpinBox* across_ = nullptr;
  QDoubleSpinBox* down_ = nullptr;
  QLabel* preview_ = nullptr;
  QLabel* summary_ = nullptr;
  QString messages_;
};

} // namespace quorvel::studio
