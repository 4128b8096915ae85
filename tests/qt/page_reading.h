// Printed pages read back: rasterised with pdftoppm, then measured along rows.
#pragma once

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace quorvel::qt {

constexpr int kDotsPerInch = 600;

// pdftoppm's picture of the page's top-left 10 x 10 cm, in grey.
inline QImage Rasterise(const QString& pdf, const QTemporaryDir& folder, const QString& name) {
  const QString stem = folder.filePath(name);
  const int width = static_cast<int>(10 / 2.54 * kDotsPerInch), height = width;
  QProcess process;
  process.start("pdftoppm",
                {"-r", QString::number(kDotsPerInch), "-gray", "-png", "-singlefile", "-x", "0", "-y", "0",
                 "-W", QString::number(width), "-H", QString::number(height), pdf, stem});
  EXPECT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QImage(stem + ".png");
}

// Where the row crosses from light to dark or back.
inline std::vector<int> EdgesOfRow(const QImage& image, int y) {
  std::vector<int> edges;
  bool dark = false;
  for (int x = 0; x < image.width(); ++x) {
    const bool now = qGray(image.pixel(x, y)) < 128;
    if (now != dark) edges.push_back(x);
    dark = now;
  }
  return edges;
}

struct Ink {
  int left = -1, top = -1, right = -1, bottom = -1;
};

// Where there is ink in rows first to last.
inline Ink InkOf(const QImage& image, int first = 0, int last = -1) {
  if (last < 0) last = image.height() - 1;
  Ink ink;
  for (int y = first; y <= last; ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) >= 128) continue;
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      ink.right = std::max(ink.right, x);
    }
  }
  return ink;
}

} // namespace quorvel::qt
