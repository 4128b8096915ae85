// The barcode's picture large: fitted to the room, at 100 % or 200 % of its pixels, or zoomed
// with the wheel, its pixels kept square and sharp. The mouse reaches the control through it.
#pragma once

#include <QScrollArea>

namespace quorvel::qt {
class BarCodeWidget;
}

namespace quorvel::studio {

class ZoomView : public QScrollArea {
  Q_OBJECT

public:
  explicit ZoomView(qt::BarCodeWidget& barcode, QWidget* parent = nullptr);

  // 1 is one pixel of the picture to one of the screen's device pixels.
  double zoom() const { return zoom_; }
  bool fitting() const { return fit_; }
  void setZoom(double zoom);
  void fit();
  void zoomBy(double factor);
  // The picture as it is shown, in the view's pixels.
  QSize shownSize() const;

public:
signals:
  void zoomChanged(double zoom);

protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  class Canvas;
  void layOut();
  double FittingZoom() const;

  qt::BarCodeWidget& barcode_;
  Canvas* canvas_ = nullptr;
  double zoom_ = 1;
  bool fit_ = true;
};

} // namespace quorvel::studio
