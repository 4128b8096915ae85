// Printing through QPainter: the printer object's units and boxes, and BarcodePrint on a PDF page
// that a rasteriser turns back into pixels, against the cairo printer object on the same page.
#include "headless/printer_surface.h"
#include "page_reading.h"
#include "platform/error.h"
#include "qt/barcode_widget.h"
#include "qt/host/convert.h"
#include "qt/host/painter_surface.h"
#include "support/reader.h"

#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>
#include <vector>

namespace quorvel::qt {
namespace {

using platform::qt::PainterSurface;
using W = BarCodeWidget;

QImage PageAt(int dots_per_inch) {
  QImage page(600, 400, QImage::Format_RGB32);
  page.setDotsPerMeterX(qRound(dots_per_inch / 0.0254));
  page.setDotsPerMeterY(qRound(dots_per_inch / 0.0254));
  page.fill(Qt::white);
  return page;
}

TEST(PainterSurface, UnitsAndBoxesOfWholeDevicePixels) {
  QImage page = PageAt(300);
  PainterSurface printer(page);
  EXPECT_EQ(printer.ScaleMode(), platform::kUnitTwips);
  EXPECT_DOUBLE_EQ(printer.ScaleX(1, platform::kUnitInches, platform::kUnitPixels), 300);
  EXPECT_DOUBLE_EQ(printer.ScaleY(2.54, platform::kUnitCentimeters, platform::kUnitTwips), 1440);
  EXPECT_DOUBLE_EQ(printer.ScaleWidth(), 600 * 4.8); // 4.8 twips a dot
  EXPECT_THROW(printer.SetScaleMode(4), Error);
  EXPECT_THROW(printer.ScaleX(1, 2, platform::kUnitTwips), Error);

  // Millimetres that fall between dots: a box from x to x + m - p covers m exactly, and the next
  // one abuts it.
  printer.SetScaleMode(platform::kUnitMillimeters);
  const double dot = printer.ScaleX(1, platform::kUnitPixels, platform::kUnitMillimeters);
  const double module = 3 * dot;
  for (int i = 0; i < 4; ++i)
    printer.FillBox(10 + i * module, 5, 10 + (i + 1) * module - dot, 8, i % 2 ? 0xFFFFFF : 0);
  printer.Finish();
  const int first = static_cast<int>(10 / dot + 1.0 / 32); // the dot holding 10 mm
  const auto dark = [&](int x) { return qGray(page.pixel(x, 80)) < 128; };
  for (int x = first - 2; x < first + 14; ++x) {
    const int offset = x - first;
    const bool bar = offset >= 0 && offset < 12 && (offset / 3) % 2 == 0;
    EXPECT_EQ(dark(x), bar) << "dot " << x;
  }
  EXPECT_THROW(printer.FillBox(0, 0, 1, 1, 0), Error); // finished
}

struct PrintRow {
  W::bcBarCodeStyle style;
  const char* input;
  testing::Symbology symbology;
  const char* text;
  bool bars_from_the_left_edge;
  W::bcOrientation orientation = W::qv_0;
};

const PrintRow kPrintRows[] = {
    {W::qv_Code128, "Printed by Qt", testing::Symbology::Code128, "Printed by Qt", true},
    // The leading digit stands left of the bars.
    {W::qv_EAN_13, "590123412345", testing::Symbology::Ean13, "5901234123457", false},
    {W::qv_Code93, "TURNED", testing::Symbology::Code93, "TURNED", false, W::qv_90},
    {W::qv_UPC_A, "03600029145", testing::Symbology::UpcA, "036000291452", false, W::qv_270},
};

// Turned back upright, so that the rows run along the bars' direction of reading.
QImage Upright(const QImage& page, W::bcOrientation orientation) {
  return page.transformed(QTransform().rotate(90.0 * (orientation - 1)));
}

TEST(BarcodePrint, OnAPdfPageAsOnTheCairoPrinter) {
  QTemporaryDir folder;
  if (qEnvironmentVariableIsSet("QUORVEL_KEEP_PAGES")) folder.setAutoRemove(false), qDebug() << folder.path();
  // A module of 1/60 inch is ten dots at 600 dots per inch.
  constexpr float kModuleCm = 2.54f / 60;
  constexpr int kModuleDots = 10;
  for (const PrintRow& row : kPrintRows) {
    SCOPED_TRACE(row.input);
    W widget;
    widget.SetInputAndStyle(row.input, row.style);
    widget.setOrientation(row.orientation);
    widget.setPrinterLineWidth(kModuleCm);

    const QString qt_pdf = folder.filePath("qt.pdf");
    {
      QPdfWriter writer(qt_pdf);
      writer.setResolution(kDotsPerInch);
      writer.setPageSize(QPageSize(QPageSize::A4));
      writer.setPageMargins(QMarginsF(0, 0, 0, 0));
      auto printer = std::make_shared<PainterSurface>(writer, "the PDF writer");
      widget.setPrinterObj(printer);
      widget.BarcodePrint(2, 2);
      printer->Finish();
    }
    const QString cairo_pdf = folder.filePath("cairo.pdf");
    {
      auto printer =
          std::make_shared<platform::PrinterSurface>(platform::PrintTarget::kPdf, cairo_pdf.toStdString(),
                                                     platform::PageSetup{.dots_per_inch = kDotsPerInch});
      widget.setPrinterObj(printer);
      widget.BarcodePrint(2, 2);
      printer->Finish();
    }
    widget.setPrinterObj(nullptr);
    const QImage qt_page = Upright(Rasterise(qt_pdf, folder, "qt"), row.orientation);
    const QImage cairo_page = Upright(Rasterise(cairo_pdf, folder, "cairo"), row.orientation);
    ASSERT_FALSE(qt_page.isNull());
    ASSERT_FALSE(cairo_page.isNull());

    // Across the bars, a third of the way down from their top.
    const Ink qt_ink = InkOf(qt_page), cairo_ink = InkOf(cairo_page);
    const int middle = qt_ink.top + (qt_ink.bottom - qt_ink.top) / 3;
    const std::vector<int> edges = EdgesOfRow(qt_page, middle);
    ASSERT_GT(edges.size(), 20u);
    if (row.bars_from_the_left_edge) {
      EXPECT_NEAR(edges.front(), 2 / 2.54 * kDotsPerInch, 1);
    }
    int narrowest = edges.back();
    for (std::size_t i = 1; i < edges.size(); ++i) {
      const int run = edges[i] - edges[i - 1];
      narrowest = std::min(narrowest, run);
      // Every bar and space is a whole number of modules.
      EXPECT_NEAR(run, std::round(run / double(kModuleDots)) * kModuleDots, 1) << "run " << i;
    }
    EXPECT_NEAR(narrowest, kModuleDots, 1);

    const std::vector<int> cairo_edges = EdgesOfRow(cairo_page, middle);
    ASSERT_EQ(edges.size(), cairo_edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i)
      EXPECT_NEAR(edges[i], cairo_edges[i], 1) << "edge " << i;
    // The whole barcode, and the text along its foot, where the cairo printer puts them.
    EXPECT_NEAR(qt_ink.left, cairo_ink.left, 1);
    EXPECT_NEAR(qt_ink.right, cairo_ink.right, 1);
    EXPECT_NEAR(qt_ink.top, cairo_ink.top, 1);
    EXPECT_NEAR(qt_ink.bottom, cairo_ink.bottom, 2);
    const int foot = qt_ink.bottom - 30; // in the digits, below the bars
    const Ink qt_text = InkOf(qt_page, foot, qt_ink.bottom),
              cairo_text = InkOf(cairo_page, foot, qt_ink.bottom);
    EXPECT_NEAR(qt_text.left, cairo_text.left, 2);
    EXPECT_NEAR(qt_text.right, cairo_text.right, 2);

    const auto reading = testing::Read(platform::qt::FromQImage(qt_page), row.symbology);
    EXPECT_EQ(reading.text, row.text);
  }
}

} // namespace
} // namespace quorvel::qt
