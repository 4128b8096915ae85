// The widget's properties kept in a QSettings group and in the command's JSON form files, and its
// picture on the clipboard.
#include "headless/json_store.h"
#include "platform/error.h"
#include "qt/barcode_widget.h"
#include "qt/host/convert.h"
#include "qt_print.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace quorvel::qt {
namespace {

using W = BarCodeWidget;

// Writes the widget's properties into a fresh in-memory store and returns its text, so that two
// widgets compare in full with one string comparison.
std::string JsonOf(W& widget) {
  platform::JsonPropertyStore store;
  widget.writeProperties(store);
  return store.ToJson();
}

// Binary mode keeps line ends as they are, so comparing two results compares the files byte for
// byte. A file that cannot be opened reads as an empty string.
std::string FileText(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A barcode that differs from a new one in every kind of value the store keeps.
void Customise(W& widget) {
  widget.SetInputAndStyle("590123412345", W::qv_EAN_13);
  widget.setOrientation(W::qv_180);
  widget.setAutoSize(W::qv_OnePixel);
  widget.setUseCheckCode(false);
  widget.setIncludeText(W::qv_BcInput);
  widget.setTextAlignment(W::qv_Center);
  widget.setBarsColor(QColor(0, 0, 160));
  widget.setBackColor(QColor(255, 250, 230));
  widget.setTextColor(QColor(90, 0, 0));
  widget.setBorderLeft(7);
  widget.setBorderBottom(4);
  widget.setBarcodeFont(QFont("DejaVu Sans", 11));
  widget.setPrinterFont(QFont("DejaVu Serif", 8));
  // One sixteenth is exact in binary, so the trip through text cannot lose anything to rounding.
  widget.setPrinterLineWidth(0.0625);
  widget.setPrinterScaleMode(W::qv_Millimeters);
  widget.setDrawUpcEanStandard(false);
  widget.setControlEnabled(false);
}

TEST(SettingsStore, ReadsBackWhatWasWrittenInItsGroup) {
  QTemporaryDir folder;
  const QString file = folder.filePath("barcodes.ini");
  W customised, plain;
  Customise(customised);
  plain.show(); // built, as the widgets that read them will be
  {
    // The block ends this object's life before the file is read again: the destructor of QSettings
    // writes out pending changes.
    QSettings settings(file, QSettings::IniFormat);
    customised.writeSettings(settings, "labels/first");
    // Two groups in one file show that each widget reads back its own values and not its
    // neighbour's.
    plain.writeSettings(settings, "labels/second");
  }
  QSettings settings(file, QSettings::IniFormat); // from the file, where every value is text
  W first, second;
  first.readSettings(settings, "labels/first");
  second.readSettings(settings, "labels/second");
  EXPECT_EQ(JsonOf(first), JsonOf(customised));
  EXPECT_EQ(JsonOf(second), JsonOf(plain));
  // Guards the two comparisons above: if the JSON missed what Customise changes, they could pass
  // without proving anything.
  EXPECT_NE(JsonOf(first), JsonOf(second));
  EXPECT_EQ(first.Picture(), customised.Picture());
  EXPECT_FALSE(first.isEnabled());
  EXPECT_EQ(first.font().family(), "DejaVu Sans"); // the widget shows the font it read
}

TEST(SettingsStore, LeavesOutDefaultsAndForgetsValuesThatReturnToThem) {
  QSettings settings(QTemporaryDir().filePath("x.ini"), QSettings::IniFormat);
  W widget;
  widget.setBarsColor(QColor(10, 20, 30));
  widget.writeSettings(settings, "form");
  EXPECT_TRUE(settings.contains("form/BarsColor"));
  EXPECT_FALSE(settings.contains("form/Add0ToInt25")); // true, its default
  // Back to the default. Writing has to remove the key, not just skip it, or the old colour 10,
  // 20, 30 would return at the next read.
  widget.setBarsColor(Qt::black);
  widget.writeSettings(settings, "form");
  EXPECT_FALSE(settings.contains("form/BarsColor"));
}

TEST(SettingsStore, AValueThatDoesNotConvertNamesTheFileAndKey) {
  QTemporaryDir folder;
  const QString file = folder.filePath("bad.ini");
  {
    QSettings settings(file, QSettings::IniFormat);
    // Put in through QSettings itself, to plant a text under a key that is read as an orientation.
    settings.setValue("form/Orientation", "sideways");
  }
  QSettings settings(file, QSettings::IniFormat);
  W widget;
  try {
    // Expected to throw; if it returns, FAIL ends the test at once.
    widget.readSettings(settings, "form");
    FAIL() << "read a text as an orientation";
  } catch (const Error& e) {
    // Looks for fragments only, since the temporary folder's path differs from run to run: first
    // the file with its group in brackets, then the key in quotes.
    EXPECT_NE(std::string(e.what()).find("bad.ini [form]"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"Orientation\""), std::string::npos) << e.what();
  }
}

TEST(JsonForm, TheCommandsFormLoadsAndSavesUnchanged) {
  QTemporaryDir folder;
  const QString saved = folder.filePath("command.json"), resaved = folder.filePath("widget.json");
  QProcess command;
  // The command runs as a separate process and its file is the reference. The options cover an
  // enum, a colour, a font and a fraction, each with its own text form.
  command.start(QUORVEL_COMMAND,
                {"-s", "UPC_A", "-d", "03600029145", "--set", "Orientation=qv_270", "--set",
                 "BarsColor=#203040", "--set", "Font=DejaVu Sans,13,bold", "--set", "PrinterLineWidth=0.05",
                 "--set", "AutoSize=qv_NoAutoSize", "--save", saved});
  // The exit code means something only once the process has finished, so a timeout stops the test
  // here.
  ASSERT_TRUE(command.waitForFinished(10000));
  ASSERT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
  W widget;
  widget.loadForm(saved);
  EXPECT_EQ(widget.BarCodeStyle(), W::qv_UPC_A);
  EXPECT_EQ(widget.Orientation(), W::qv_270);
  EXPECT_EQ(widget.barcodeFont().family(), "DejaVu Sans");
  EXPECT_TRUE(widget.barcodeFont().bold());
  // The eleven digits given gain their check digit. The 1st, 3rd, 5th and so on add up to 14,
  // times 3 is 42; the others add 16, making 58, and 2 more reach 60.
  EXPECT_EQ(widget.BarCodeOutput(), "036000291452");
  widget.saveForm(resaved);
  // Equal text means the widget keeps the command's order and number format and neither adds nor
  // drops a property.
  EXPECT_EQ(FileText(resaved), FileText(saved));
}

TEST(Clipboard, HoldsThePictureOrNothing) {
  QClipboard& clipboard = *QGuiApplication::clipboard();
  W widget;
  widget.setBarCodeInput("CLIP");
  widget.show();
  widget.CopyToClipboard();
  const QImage copied = clipboard.image();
  ASSERT_FALSE(copied.isNull());
  // QImage's comparison also looks at the pixel format, and the clipboard may hand back another
  // one, so the copy is converted first.
  EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), widget.Picture());
  widget.setBarCodeInput("not code 39");
  // Copying with a rejected input has to displace the earlier picture; otherwise a paste would
  // still give the CLIP barcode.
  widget.CopyToClipboard();
  EXPECT_TRUE(clipboard.image().isNull());
}

} // namespace
} // namespace quorvel::qt
