/*
 * Paints one fixed bar pattern at four sizes and collects the pixmaps in a single icon.
 */
#include "qt/icon.h"

#include <QPainter>
#include <QPixmap>
#include <string_view>

namespace quorvel::qt {

QIcon BarcodeIcon() {
  QIcon icon;
  for (const int size : {16, 32, 64, 128}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::white);
    {
      QPainter painter(&pixmap);
      // Sixteen elements plus a margin of two modules on each side make 20 modules.
      const double module = size / 20.0;
      double x = 2 * module;
      for (const char element : std::string_view("1011001010110100")) {
        if (element == '1') painter.fillRect(QRectF(x, 2.5 * module, module, 15 * module), Qt::black);
        x += module;
      }
    }
    icon.addPixmap(pixmap);
  }
  return icon;
}

} // namespace quorvel::qt
