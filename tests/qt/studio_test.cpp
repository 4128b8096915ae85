// Quorvel Studio's window driven as a user drives it: open a form, edit it, save it, export it.
#include "page_reading.h"
#include "platform/json_store.h"
#include "platform/qt/convert.h"
#include "property_editor.h"
#include "qt/barcode_widget.h"
#include "qt_print.h"
#include "studio_window.h"
#include "support/reader.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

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

TEST(Studio, ExportsPictureAndDocuments) {
  QTemporaryDir folder;
  StudioWindow window;
  window.barcode().SetInputAndStyle("590123412345", BarCodeWidget::qv_EAN_13);
  for (const char* name : {"label.png", "label.pdf", "label.svg"}) {
    SCOPED_TRACE(name);
    const QString path = folder.filePath(name);
    ASSERT_TRUE(window.exportTo(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray start = file.read(64);
    if (path.endsWith(".pdf")) {
      EXPECT_TRUE(start.startsWith("%PDF"));
    } else if (path.endsWith(".svg")) {
      EXPECT_TRUE(start.contains("<svg") || start.startsWith("<?xml"));
    }
  }
  const auto reading = testing::Read(platform::qt::FromQImage(QImage(folder.filePath("label.png"))),
                                     testing::Symbology::Ean13);
  EXPECT_EQ(reading.text, "5901234123457");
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
