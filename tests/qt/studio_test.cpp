// Quorvel Studio's window driven as a user drives it: open a form, edit it, save it, export it.
#include "headless/json_store.h"
#include "labels_dialog.h"
#include "page_reading.h"
#include "property_editor.h"
#include "qt/barcode_widget.h"
#include "qt/host/convert.h"
#include "qt_print.h"
#include "studio_window.h"
#include "support/reader.h"
#include "symbologies/styles.h"
#include "zoom_view.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <tuple>

namespace quorvel::studio {
namespace {

using qt::BarCodeWidget;

TEST(Studio, OpensEditsThroughItsEditorAndSaves) {
  QTemporaryDir folder;
  const QString path = folder.filePath("label.json");
  {
    BarCodeWidget saved;
    saved.SetInputAndStyle("STUDIO-1", BarCodeWidget::qv_Code128);
    saved.saveForm(path);
  }
  StudioWindow window;
  ASSERT_TRUE(window.openForm(path));
  window.show();
  EXPECT_TRUE(window.windowTitle().contains("label.json"));
  BarCodeWidget& barcode = window.barcode();
  EXPECT_EQ(barcode.BarCodeInput(), "STUDIO-1");

  auto* input = window.findChild<QLineEdit*>("editor_BarCodeInput");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->text(), "STUDIO-1");
  input->setFocus();
  input->end(false);
  QTest::keyClicks(input, "-x");
  EXPECT_EQ(barcode.BarCodeOutput(), "STUDIO-1-x"); // rebuilt with each key
  auto* style = window.findChild<QComboBox*>("editor_BarCodeStyle");
  ASSERT_NE(style, nullptr);
  QTest::keyClick(style, Qt::Key_Down); // the next style, Code 128 A
  EXPECT_EQ(barcode.BarCodeStyle(), BarCodeWidget::qv_Code128A);
  EXPECT_FALSE(barcode.ValidInput()); // no lower case in set A
  EXPECT_FALSE(input->styleSheet().isEmpty());
  EXPECT_TRUE(window.isWindowModified());

  window.findChild<QAction*>("actionSave")->trigger();
  EXPECT_FALSE(window.isWindowModified());
  auto store = platform::JsonPropertyStore::Load(path.toStdString());
  EXPECT_EQ(std::get<std::u16string>(store.ReadProperty(u"BarCodeInput", std::u16string())), u"STUDIO-1-x");
  EXPECT_EQ(std::get<std::int32_t>(store.ReadProperty(u"BarCodeStyle", std::int32_t{0})),
            BarCodeWidget::qv_Code128A);

  const QString log = window.eventLog().toPlainText();
  EXPECT_TRUE(log.contains("BarcodeInputChange OldInput=\"STUDIO-1-\"")) << log.toStdString();
  EXPECT_TRUE(log.contains("BarcodeStyleChange OldStyle=4 (qv_Code128)")) << log.toStdString();
  EXPECT_TRUE(log.contains("InvalidInput LastValidInput=\"STUDIO-1-x\" LastValidStyle=4"))
      << log.toStdString();
}

bool HaveRenderers() {
  return std::system("rsvg-convert --version > /dev/null 2>&1") == 0 &&
         std::system("pdftoppm -v > /dev/null 2>&1") == 0;
}

QImage Rendered(const QStringList& command, const QString& png) {
  QProcess process;
  process.start(command.first(), command.mid(1));
  EXPECT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// The screen picture, with its background, in every format: rendered by independent renderers at
// the screen's resolution, the vector files are the PNG's pixels.
TEST(Studio, ExportsOnePictureInEveryFormat) {
  if (!HaveRenderers()) GTEST_SKIP() << "rsvg-convert or pdftoppm is not installed";
  QTemporaryDir folder;
  StudioWindow window;
  BarCodeWidget& barcode = window.barcode();
  barcode.SetInputAndStyle("590123412345", BarCodeWidget::qv_EAN_13);
  barcode.setBackColor(QColor(0xff, 0xf4, 0xc0));
  barcode.setOrientation(BarCodeWidget::qv_90);
  for (const char* name : {"label.png", "label.svg", "label.pdf"})
    ASSERT_TRUE(window.exportTo(folder.filePath(name))) << name;
  const QImage png = QImage(folder.filePath("label.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(png, barcode.Picture().convertToFormat(QImage::Format_RGB32));
  const QImage svg =
      Rendered({"rsvg-convert", folder.filePath("label.svg"), "-o", folder.filePath("svg.png")},
               folder.filePath("svg.png"));
  const QImage pdf = Rendered(
      {"pdftoppm", "-r", "96", "-png", "-singlefile", folder.filePath("label.pdf"), folder.filePath("pdf")},
      folder.filePath("pdf.png"));
  for (const auto& [format, image] : {std::pair{"PNG", png}, {"SVG", svg}, {"PDF", pdf}}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(image.size(), png.size());
    // The background too: on a dark viewer a picture without it does not read.
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(0xff, 0xf4, 0xc0));
    EXPECT_EQ(QColor(image.pixel(image.width() - 1, image.height() - 1)), QColor(0xff, 0xf4, 0xc0));
    int differing = 0, dark = 0;
    for (int y = 0; y < png.height(); ++y)
      for (int x = 0; x < png.width(); ++x) {
        dark += qGray(png.pixel(x, y)) < 128;
        differing += (qGray(png.pixel(x, y)) < 128) != (qGray(image.pixel(x, y)) < 128);
      }
    // Only the digits' edges may be smoothed.
    EXPECT_LT(differing, dark / 50) << differing << " of " << dark;
    const auto reading = testing::Read(platform::qt::FromQImage(image), testing::Symbology::Ean13);
    EXPECT_EQ(reading.text, "5901234123457");
  }
  EXPECT_FALSE(window.exportTo(folder.filePath("label.gif")));
  EXPECT_TRUE(window.lastError().contains(".png, .svg or .pdf")) << window.lastError().toStdString();

  // The printed layout goes apart, at the print settings' sizes.
  ASSERT_TRUE(window.exportForPrintTo(folder.filePath("print.pdf")));
  const QImage page = qt::Rasterise(folder.filePath("print.pdf"), folder, "print");
  EXPECT_EQ(testing::Read(platform::qt::FromQImage(page), testing::Symbology::Ean13).text, "5901234123457");
}

TEST(Studio, CopiesTheBitmapAndTheSvg) {
  StudioWindow window;
  window.barcode().SetInputAndStyle("COPY-1", BarCodeWidget::qv_Code39);
  window.copy();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->hasImage());
  const QImage image = qvariant_cast<QImage>(data->imageData());
  EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32),
            window.barcode().Picture().convertToFormat(QImage::Format_RGB32));
  // The check character: C O P Y - 1 are 12 24 25 34 36 1, 132 modulo 43 is 3.
  EXPECT_EQ(testing::Read(platform::qt::FromQImage(image), testing::Symbology::Code39).text, "COPY-13");
  const QByteArray svg = data->data("image/svg+xml");
  EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
  EXPECT_TRUE(svg.contains("fill=\"#FFFFFF\"") || svg.contains("fill=\"#ffffff\""))
      << svg.left(400).toStdString();
}

// Typed as a user types: the reason is under the input, in words, and goes with a good input.
TEST(Studio, SaysWhyAnInputIsRejected) {
  StudioWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.barcode().SetInputAndStyle("", BarCodeWidget::qv_EAN_13);
  auto* input = window.findChild<QLineEdit*>("editor_BarCodeInput");
  auto* reason = window.findChild<QLabel*>("inputReason");
  ASSERT_NE(input, nullptr);
  ASSERT_NE(reason, nullptr);
  input->setFocus();
  QTest::keyClicks(input, "59012341234");
  EXPECT_FALSE(window.barcode().ValidInput());
  EXPECT_TRUE(reason->isVisible());
  EXPECT_TRUE(reason->text().startsWith("EAN-13 cannot encode this input: it takes 12 digits"))
      << reason->text().toStdString();
  EXPECT_TRUE(reason->text().contains("11 given")) << reason->text().toStdString();
  QTest::keyClicks(input, "5");
  EXPECT_TRUE(window.barcode().ValidInput());
  EXPECT_FALSE(reason->isVisible());
  QTest::keyClicks(input, "x");
  EXPECT_TRUE(reason->text().contains("\"x\"") || reason->text().contains("x"))
      << reason->text().toStdString();
  EXPECT_TRUE(reason->isVisible());
}

// Keys a text field would take for itself reach the window. CTest runs this once more on an X
// display, whose key bindings give a line edit Ctrl+E and Ctrl+U (to the end and the start of
// the line).
TEST(Studio, ShortcutsWorkWhereverTheFocusIs) {
  StudioWindow window;
  auto* probe = new QAction(&window);
  probe->setShortcut(QKeySequence("Ctrl+U"));
  window.addAction(probe);
  QSignalSpy probed(probe, &QAction::triggered);
  window.show();
  window.activateWindow(); // a display without a window manager activates nothing by itself
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.barcode().SetInputAndStyle("12345", BarCodeWidget::qv_Code39);
  auto* input = window.findChild<QLineEdit*>("editor_BarCodeInput");
  input->setFocus();
  input->end(false);
  QTest::keyClick(input, Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(probed.count(), 1);
  EXPECT_EQ(input->cursorPosition(), 5); // the field did not move to the line's start
  QTest::keyClick(input, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(window.barcode().BarCodeInput(), QString::fromStdU16String(DemoInput(qv_Code39, true)));
  QTest::keyClick(input, Qt::Key_2, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(window.zoomView().zoom(), 2);
  // Copying text stays the field's.
  input->selectAll();
  QTest::keyClick(input, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), input->text());
}

TEST(Studio, ZoomsToFitToItsPixelsAndWithTheWheel) {
  StudioWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ZoomView& view = window.zoomView();
  const QSize picture = window.barcode().Picture().size() / window.devicePixelRatioF();
  EXPECT_TRUE(view.fitting());
  EXPECT_GT(view.shownSize().width(), picture.width()); // the demo symbol is small beside the room
  window.findChild<QAction*>("actionZoom100")->trigger();
  EXPECT_EQ(view.shownSize(), picture);
  window.findChild<QAction*>("actionZoom200")->trigger();
  EXPECT_EQ(view.shownSize(), picture * 2);
  QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view.viewport(), &wheel); // where the canvas leaves it
  EXPECT_DOUBLE_EQ(view.zoom(), 2.5);
  window.findChild<QAction*>("actionZoomFit")->trigger();
  EXPECT_TRUE(view.fitting());
  // The mouse on the picture is the control's.
  QWidget* canvas = view.findChild<QWidget*>("zoomCanvas");
  ASSERT_NE(canvas, nullptr);
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->rect().center());
  EXPECT_TRUE(window.eventLog().toPlainText().contains("Click"))
      << window.eventLog().toPlainText().toStdString();
  // A larger symbol is fitted again.
  const double fitted = view.zoom();
  window.barcode().SetInputAndStyle("A MUCH LONGER INPUT FOR CODE 39", BarCodeWidget::qv_Code39);
  EXPECT_LT(view.zoom(), fitted);
}

TEST(Studio, RemembersTheFormsOpened) {
  QStandardPaths::setTestModeEnabled(true);
  QTemporaryDir folder;
  const QString path = folder.filePath("recent.json");
  {
    BarCodeWidget saved;
    saved.SetInputAndStyle("RECENT", BarCodeWidget::qv_Code128);
    saved.saveForm(path);
  }
  StudioWindow window;
  ASSERT_TRUE(window.openForm(path));
  EXPECT_EQ(window.recentFiles().value(0), QFileInfo(path).absoluteFilePath());
  StudioWindow later;
  QAction* recent = later.findChild<QAction*>("recentFile0");
  ASSERT_NE(recent, nullptr);
  recent->trigger();
  EXPECT_EQ(later.barcode().BarCodeInput(), "RECENT");
  QStandardPaths::setTestModeEnabled(false);
}

TEST(Studio, StyleListSearchesEverydayNamesAndOffersTheSample) {
  StudioWindow window;
  auto* style = window.findChild<QComboBox*>("editor_BarCodeStyle");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->count(), static_cast<int>(Styles().size()));
  style->completer()->setCompletionPrefix("128"); // any part of a name
  QStringList found;
  for (int row = 0; style->completer()->setCurrentRow(row); ++row)
    found << style->completer()->currentCompletion();
  EXPECT_GE(found.size(), 4) << found.join(", ").toStdString();
  for (const QString& name : found)
    EXPECT_TRUE(name.contains("128")) << name.toStdString();
  style->setCurrentIndex(style->findData(qv_Code93));
  emit style->activated(style->currentIndex());
  EXPECT_EQ(window.barcode().BarCodeStyle(), BarCodeWidget::qv_Code93);
  auto* sample = window.findChild<QLabel*>("styleSample");
  EXPECT_EQ(sample->text(), "Sample input: " + QString::fromStdU16String(DemoInput(qv_Code93, true)));
  window.findChild<QPushButton*>("useSample")->click();
  EXPECT_EQ(window.barcode().BarCodeInput(), QString::fromStdU16String(DemoInput(qv_Code93, true)));
  // The other properties under everyday names, their control names in the tooltips.
  auto* groups = window.findChild<QTabWidget*>("propertyGroups");
  ASSERT_NE(groups, nullptr);
  QStringList tabs;
  for (int i = 0; i < groups->count(); ++i)
    tabs << groups->tabText(i);
  EXPECT_EQ(tabs, QStringList(
                      {"Text", "Size and borders", "Colours", "Retail layout", "Style options", "Printing"}));
  EXPECT_TRUE(window.findChild<QWidget*>("editor_Add0ToInt25")->toolTip().startsWith("Add0ToInt25"));
  auto* size = window.findChild<QComboBox*>("editor_AutoSize");
  EXPECT_EQ(size->itemData(size->findData(qv_TwoPixels), Qt::ToolTipRole).toString(), "qv_TwoPixels");
  EXPECT_FALSE(size->itemText(size->findData(qv_TwoPixels)).contains("qv_"));
}

TEST(Labels, SequencesAndListsOfNumbers) {
  struct Row {
    const char* start;
    qlonglong step;
    int count;
    const char* pattern;
    QStringList inputs; // empty: refused
  };
  const Row rows[] = {
      {"590123412345", 1, 3, "{n}", {"590123412345", "590123412346", "590123412347"}},
      {"0099", 1, 2, "{n}", {"0099", "0100"}}, // leading zeros kept
      {"7", 5, 3, "LOT-{n}-A", {"LOT-7-A", "LOT-12-A", "LOT-17-A"}},
      {"10", -5, 3, "", {"10", "05", "00"}}, // the number alone without a pattern
      {"3", -2, 3, "{n}", {}},               // below zero
      {"12a", 1, 3, "{n}", {}},              // not a whole number
      {"", 1, 3, "{n}", {}},
      {"1", 1, 0, "{n}", {}}, // no labels
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.start);
    QString reason;
    EXPECT_EQ(SequenceInputs(row.start, row.step, row.count, row.pattern, &reason), row.inputs);
    EXPECT_EQ(reason.isEmpty(), !row.inputs.isEmpty()) << reason.toStdString();
  }
  EXPECT_EQ(InputsOfList("590123412345\r\n\n  400638133393 \n\"036000291452\",Cola 330 ml\n12;x\n"),
            QStringList({"590123412345", "400638133393", "036000291452", "12"}));
}

// An EAN-13 check digit by the standard's weights (1 and 3 from the left), apart from the control.
QString WithCheckDigit(const QString& twelve) {
  int sum = 0;
  for (int i = 0; i < 12; ++i)
    sum += twelve[i].digitValue() * (i % 2 == 0 ? 1 : 3);
  return twelve + QString::number((10 - sum % 10) % 10);
}

// Whether a list holds numbers as printed, and the style the sheet reads them in: the window's
// where every number reads in it.
TEST(Labels, TellsAListOfNumbersAsPrinted) {
  struct Row {
    int style;
    QStringList lines;
    bool as_printed;
  };
  const Row rows[] = {
      {qv_Code39, {"4006381333931", "5901234123457"}, true}, // each by its length
      {qv_EAN_13, {"4006381333931", "4006381333932"}, false},
      {qv_EAN_13, {"400638133393"}, false}, // the control's input, without its check digit
      {qv_ISBN, {"978-0-306-40615-7", "0-306-40615-2"}, true},
      {-1, {"0-306-40615-2", "036000291452", "96385074"}, true},
      {qv_Code39, {"4006381333931", "ABC"}, false},
      {qv_Code39, {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.join(" ").toStdString());
    EXPECT_EQ(ReadsAsNumbersAsPrinted(row.lines, row.style), row.as_printed);
  }

  QTemporaryDir folder;
  QFile list(folder.filePath("books.txt"));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write("978-0-306-40615-7\n0-306-40615-2\n");
  list.close();
  for (const auto& [style, reads_in] :
       {std::pair{qv_ISBN, QString::number(qv_ISBN)}, {qv_Code39, QString()}}) {
    SCOPED_TRACE(style);
    StudioWindow window;
    window.barcode().SetInputAndStyle("", static_cast<BarCodeWidget::bcBarCodeStyle>(style));
    LabelsDialog dialog(window.barcode(), &window);
    dialog.findChild<QRadioButton*>("fromFile")->setChecked(true);
    dialog.findChild<QLineEdit*>("listFile")->setText(list.fileName());
    const SheetJob job = dialog.job();
    EXPECT_TRUE(job.numbers_as_printed);
    EXPECT_EQ(job.number_style, reads_in);
  }
}

// A page of a sheet in grey at kSheetDpi, and its label i on A4-3x8's labels of 70 x 37 mm (0.5 mm
// from the top).
constexpr int kSheetDpi = 200;

QImage SheetPage(const QTemporaryDir& folder, const QString& pdf, const QString& name) {
  return Rendered({"pdftoppm", "-r", QString::number(kSheetDpi), "-gray", "-png", "-singlefile", pdf,
                   folder.filePath(name)},
                  folder.filePath(name + ".png"));
}

QImage LabelOfA4By3x8(const QImage& page, int i) {
  const auto dots = [](double mm) { return static_cast<int>(std::lround(mm / 25.4 * kSheetDpi)); };
  return page.copy(dots(i % 3 * 70.0), dots(0.5 + i / 3 * 37.0), dots(70), dots(37));
}

testing::Reading Ean13Of(const QImage& image) {
  return testing::Read(platform::qt::FromQImage(image), testing::Symbology::Ean13);
}

// 24 EAN-13 labels from a sequence on an A4 sheet of 3 x 8 labels of 70 x 37 mm (0.5 mm from the
// top): every label is read back from the exported PDF, and the sheet is the command's.
TEST(Labels, SheetFromASequenceReadsLabelByLabel) {
  if (!HaveRenderers()) GTEST_SKIP() << "pdftoppm is not installed";
  QTemporaryDir folder;
  StudioWindow window;
  window.barcode().SetInputAndStyle("590123412345", BarCodeWidget::qv_EAN_13);
  LabelsDialog dialog(window.barcode(), &window);
  dialog.findChild<QLineEdit*>("sequenceStart")->setText("590123400000");
  dialog.findChild<QSpinBox*>("sequenceStep")->setValue(7);
  dialog.findChild<QSpinBox*>("sequenceCount")->setValue(24);
  auto* stock = dialog.findChild<QComboBox*>("sheetStock");
  stock->setCurrentIndex(stock->findText("A4-3x8"));
  const SheetJob job = dialog.job();
  ASSERT_EQ(job.inputs.size(), 24);
  EXPECT_EQ(LabelsPerPage(job), 24);
  const QString pdf = folder.filePath("sheet.pdf");
  ASSERT_TRUE(dialog.exportPdf(pdf)) << dialog.messages().toStdString();
  EXPECT_TRUE(dialog.messages().contains("24 of 24 labels printed on 1 page"))
      << dialog.messages().toStdString();

  const QImage sheet = SheetPage(folder, pdf, "studio");
  for (int i = 0; i < 24; ++i) {
    SCOPED_TRACE(i);
    const QString number = QString::number(590123400000LL + 7 * i);
    EXPECT_EQ(Ean13Of(LabelOfA4By3x8(sheet, i)).text, WithCheckDigit(number).toStdString());
  }

  // The command lays out the same sheet from the same form and numbers.
  const QString form = folder.filePath("form.json");
  const QString list = folder.filePath("numbers.txt");
  window.barcode().saveForm(form);
  QFile numbers(list);
  ASSERT_TRUE(numbers.open(QIODevice::WriteOnly));
  numbers.write((job.inputs.join('\n') + '\n').toUtf8());
  numbers.close();
  QProcess command;
  command.start(QUORVEL_COMMAND, {"--load", form, "--batch", list, "--print", folder.filePath("command.pdf"),
                                  "--sheet", "A4-3x8"});
  ASSERT_TRUE(command.waitForFinished(20000));
  ASSERT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
  EXPECT_EQ(SheetPage(folder, folder.filePath("command.pdf"), "command"), sheet);
}

// A new user's job: a list of 24 EAN-13 numbers as printed, check digits included, made a sheet
// without changing the window's style. The dialog sees what the list holds; a wrong check digit
// is the command's note.
TEST(Labels, SheetFromAListOfNumbersAsPrinted) {
  if (!HaveRenderers()) GTEST_SKIP() << "pdftoppm is not installed";
  QTemporaryDir folder;
  StudioWindow window;
  ASSERT_NE(window.barcode().BarCodeStyle(), BarCodeWidget::qv_EAN_13);
  QStringList printed;
  for (int i = 0; i < 24; ++i)
    printed << WithCheckDigit(QString::number(871234500000LL + 13 * i));
  const auto write = [&](const QString& name, const QStringList& lines) {
    QFile list(folder.filePath(name));
    EXPECT_TRUE(list.open(QIODevice::WriteOnly));
    list.write((lines.join("\n") + "\n").toUtf8());
    return list.fileName();
  };
  LabelsDialog dialog(window.barcode(), &window);
  auto* as_printed = dialog.findChild<QCheckBox*>("numbersAsPrinted");
  ASSERT_NE(as_printed, nullptr);
  dialog.findChild<QRadioButton*>("fromFile")->setChecked(true);
  dialog.findChild<QLineEdit*>("listFile")->setText(write("printed.txt", printed));
  EXPECT_TRUE(as_printed->isChecked());
  const QString pdf = folder.filePath("printed.pdf");
  ASSERT_TRUE(dialog.exportPdf(pdf)) << dialog.messages().toStdString();
  EXPECT_TRUE(dialog.messages().contains("24 of 24 labels printed on 1 page"))
      << dialog.messages().toStdString();
  const QImage sheet = SheetPage(folder, pdf, "printed");
  for (int i = 0; i < 24; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Ean13Of(LabelOfA4By3x8(sheet, i)).text, printed[i].toStdString());
  }

  // One check digit wrong: not taken for a list of numbers as printed, and refused when said to be.
  QStringList one_wrong = printed;
  const int right = one_wrong[5].back().digitValue();
  one_wrong[5].back() = QChar('0' + (right + 1) % 10);
  dialog.findChild<QLineEdit*>("listFile")->setText(write("one-wrong.txt", one_wrong));
  EXPECT_FALSE(as_printed->isChecked());
  as_printed->setChecked(true);
  ASSERT_TRUE(dialog.exportPdf(pdf)) << dialog.messages().toStdString();
  EXPECT_TRUE(dialog.messages().contains("23 of 24")) << dialog.messages().toStdString();
  EXPECT_TRUE(dialog.messages().contains(QString("check digit should be %1").arg(right)))
      << dialog.messages().toStdString();
  // The refused number takes no label: the next ones move up, and the last label stays empty.
  const QImage refused = SheetPage(folder, pdf, "one-wrong");
  for (const auto& [label, number] : {std::pair{4, 4}, {5, 6}, {22, 23}}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(Ean13Of(LabelOfA4By3x8(refused, label)).text, printed[number].toStdString());
  }
  EXPECT_FALSE(Ean13Of(LabelOfA4By3x8(refused, 23)).found);
}

// Printed through the system's printer, here one that prints to a PDF file: page by page, the
// labels of a list from a CSV file.
TEST(Labels, PrintsAListFromAFile) {
  if (!HaveRenderers()) GTEST_SKIP() << "pdftoppm is not installed";
  QTemporaryDir folder;
  StudioWindow window;
  window.barcode().SetInputAndStyle("590123412345", BarCodeWidget::qv_EAN_13);
  QFile csv(folder.filePath("numbers.csv"));
  ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
  QStringList numbers;
  for (int i = 0; i < 26; ++i)
    numbers << QString::number(400638133390LL + i);
  for (const QString& number : numbers)
    csv.write((number + ",a product\n").toUtf8());
  csv.close();
  LabelsDialog dialog(window.barcode(), &window);
  dialog.findChild<QRadioButton*>("fromFile")->setChecked(true);
  dialog.findChild<QLineEdit*>("listFile")->setText(csv.fileName());
  auto* stock = dialog.findChild<QComboBox*>("sheetStock");
  stock->setCurrentIndex(stock->findText("A4-3x8"));
  ASSERT_EQ(dialog.job().inputs, numbers);

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(folder.filePath("printed.pdf"));
  printer.setPageSize(QPageSize(QPageSize::A4));
  ASSERT_TRUE(dialog.printOn(printer)) << dialog.messages().toStdString();
  // 24 labels on the first page, 2 on the second.
  constexpr int kDpi = 200;
  const auto dots = [](double mm) { return static_cast<int>(std::lround(mm / 25.4 * kDpi)); };
  for (const auto& [page_number, label, index] : {std::tuple{1, 0, 0}, {1, 23, 23}, {2, 1, 25}}) {
    SCOPED_TRACE(index);
    const QString name = QString("page%1").arg(page_number);
    const QImage page = Rendered({"pdftoppm", "-r", QString::number(kDpi), "-gray", "-png", "-singlefile",
                                  "-f", QString::number(page_number), "-l", QString::number(page_number),
                                  folder.filePath("printed.pdf"), folder.filePath(name)},
                                 folder.filePath(name + ".png"));
    const QImage cell = page.copy(dots(label % 3 * 70.0), dots(0.5 + label / 3 * 37.0), dots(70), dots(37));
    EXPECT_EQ(testing::Read(platform::qt::FromQImage(cell), testing::Symbology::Ean13).text,
              WithCheckDigit(numbers[index]).toStdString());
  }
}

// The number as on the product, its check digit checked before the control gets the rest; a
// wrong one is said under the input and changes nothing. Twelve digits typed under UPC-A, which
// the control reads as another number, are said too, with the way out.
TEST(Studio, TakesANumberAsPrintedAndSaysWhyItIsRefused) {
  StudioWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  BarCodeWidget& barcode = window.barcode();
  barcode.SetInputAndStyle("590123412345", BarCodeWidget::qv_EAN_13);
  auto* number = window.findChild<QLineEdit*>("numberAsPrinted");
  auto* reason = window.findChild<QLabel*>("inputReason");
  auto* way_out = window.findChild<QPushButton*>("takeAsNumber");
  ASSERT_NE(number, nullptr);
  ASSERT_NE(reason, nullptr);
  ASSERT_NE(way_out, nullptr);
  ASSERT_TRUE(number->isVisible());
  const QString right = WithCheckDigit("400638133393");
  const int check = right.back().digitValue();
  QTest::keyClicks(number, right.left(12) + QString::number((check + 1) % 10));
  EXPECT_TRUE(reason->isVisible());
  EXPECT_TRUE(reason->text().contains(QString("check digit should be %1").arg(check)))
      << reason->text().toStdString();
  EXPECT_EQ(barcode.BarCodeInput(), "590123412345");
  number->selectAll();
  QTest::keyClicks(number, right);
  EXPECT_FALSE(reason->isVisible()) << reason->text().toStdString();
  EXPECT_EQ(barcode.BarCodeInput(), "400638133393");
  EXPECT_EQ(testing::Read(platform::qt::FromQImage(barcode.Picture()), testing::Symbology::Ean13).text,
            right.toStdString());
  // Read again for another style: thirteen digits are no UPC-A number, whatever the control's
  // reading of the twelve it holds.
  auto* style = window.findChild<QComboBox*>("editor_BarCodeStyle");
  style->setCurrentIndex(style->findData(qv_UPC_A));
  emit style->activated(style->currentIndex());
  EXPECT_EQ(number->text(), right);
  EXPECT_TRUE(reason->text().startsWith("UPC-A refuses the number " + right)) << reason->text().toStdString();
  EXPECT_FALSE(way_out->isVisible());

  barcode.SetInputAndStyle("", BarCodeWidget::qv_UPC_A);
  EXPECT_TRUE(number->text().isEmpty()); // the input changed elsewhere
  auto* input = window.findChild<QLineEdit*>("editor_BarCodeInput");
  QTest::keyClicks(input, "036000291452");
  EXPECT_TRUE(barcode.ValidInput()); // the control reads it its own way
  EXPECT_TRUE(reason->isVisible());
  EXPECT_TRUE(reason->text().contains("not as the UPC-A number 036000291452"))
      << reason->text().toStdString();
  EXPECT_TRUE(reason->text().contains("number as printed")) << reason->text().toStdString();
  ASSERT_TRUE(way_out->isVisible());
  way_out->click();
  EXPECT_EQ(number->text(), "036000291452");
  EXPECT_EQ(barcode.BarCodeInput(), "03600029145");
  EXPECT_FALSE(reason->isVisible()) << reason->text().toStdString();
  EXPECT_FALSE(way_out->isVisible());
  // A UPC-A check digit is the EAN-13 one of the number with a leading zero.
  EXPECT_EQ(testing::Read(platform::qt::FromQImage(barcode.Picture()), testing::Symbology::UpcA).text,
            WithCheckDigit("003600029145").mid(1).toStdString());

  barcode.SetInputAndStyle("ABC", BarCodeWidget::qv_Code39);
  EXPECT_FALSE(number->isVisible()); // no number of Code 39 is printed with a check digit
}

// GS1 element strings are checked by the control, which names the one that fails.
TEST(Studio, TakesGs1ElementStringsAndSaysWhichFails) {
  StudioWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  BarCodeWidget& barcode = window.barcode();
  auto* gs1 = window.findChild<QLineEdit*>("gs1ElementStrings");
  auto* reason = window.findChild<QLabel*>("inputReason");
  ASSERT_NE(gs1, nullptr);
  EXPECT_FALSE(gs1->isVisible());
  barcode.SetInputAndStyle("", BarCodeWidget::qv_UCC_EAN128);
  ASSERT_TRUE(gs1->isVisible());
  QTest::keyClicks(gs1, "(01)09501101530003(17)141304(10)AB-123");
  EXPECT_TRUE(barcode.GS1ElementStrings());
  EXPECT_FALSE(barcode.ValidInput());
  EXPECT_TRUE(reason->isVisible());
  EXPECT_TRUE(reason->text().contains("(17) 141304")) << reason->text().toStdString();
  EXPECT_TRUE(reason->text().contains("month 13")) << reason->text().toStdString();
  gs1->selectAll();
  QTest::keyClicks(gs1, "(01)09501101530003(17)140704(10)AB-123(21)XYZ");
  ASSERT_TRUE(barcode.ValidInput()) << reason->text().toStdString();
  EXPECT_FALSE(reason->isVisible());
  const testing::Reading reading =
      testing::Read(platform::qt::FromQImage(barcode.Picture()), testing::Symbology::Code128);
  EXPECT_EQ(reading.symbology_identifier, "]C1");
  EXPECT_EQ(reading.text, "01095011015300031714070410AB-123\x1d"
                          "21XYZ");
  // The switch itself is among the style's options, and the field follows it.
  auto* switch_box = window.findChild<QCheckBox*>("editor_GS1ElementStrings");
  ASSERT_NE(switch_box, nullptr);
  EXPECT_TRUE(switch_box->isChecked());
  barcode.setGS1ElementStrings(false);
  EXPECT_TRUE(gs1->text().isEmpty());
}

// The printer the print dialog hands over, here one that prints to a PDF file.
TEST(Studio, PrintsBarsOfTheRequestedWidth) {
  QTemporaryDir folder;
  StudioWindow window;
  window.barcode().SetInputAndStyle("PRINTED", BarCodeWidget::qv_Code39);
  window.barcode().setPrinterLineWidth(2.54 / 60); // 1/60 inch: ten dots at 600 dots per inch
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(folder.filePath("printed.pdf"));
  printer.setPageSize(QPageSize(QPageSize::A4));
  window.printOn(printer);

  const QImage page = qt::Rasterise(folder.filePath("printed.pdf"), folder, "printed");
  ASSERT_FALSE(page.isNull());
  const qt::Ink ink = qt::InkOf(page);
  const std::vector<int> edges = qt::EdgesOfRow(page, (ink.top + ink.bottom) / 2);
  ASSERT_GT(edges.size(), 10u);
  EXPECT_NEAR(edges.front(), 2 / 2.54 * qt::kDotsPerInch, 1); // 2 cm from the paper's corner
  int narrowest = page.width();
  for (std::size_t i = 1; i < edges.size(); ++i)
    narrowest = std::min(narrowest, edges[i] - edges[i - 1]);
  EXPECT_NEAR(narrowest, 10, 1);
  // The check character: P R I N T E D are 25 27 18 23 29 14 13, 149 modulo 43 is 20, "K".
  EXPECT_EQ(testing::Read(platform::qt::FromQImage(page), testing::Symbology::Code39).text, "PRINTEDK");
}

} // namespace
} // namespace quorvel::studio
