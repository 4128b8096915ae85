/*
 * Shows the control's picture scaled and centred on a canvas inside a scroll area, and passes
 * mouse events on the canvas back to the barcode widget. The picture is fetched from the control
 * whenever it is measured or painted, so no copy can go stale. New outputs, a resize of the view
 * and each change of zoom all go through layOut(), which settles the zoom first and then sizes the
 * canvas from it. While fitting is on, layOut() works the zoom out itself.
 */
#include "zoom_view.h"

#include "platform/error.h"
#include "qt/barcode_widget.h"
#include "qt/host/convert.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace quorvel::studio {

namespace {

constexpr int kMargin = 16;
// A smallest zoom above zero also keeps the division in Forward() defined.
constexpr double kSmallestZoom = 0.1, kLargestZoom = 32;
constexpr double kWheelStep = 1.25; // a notch of the wheel
constexpr double kNotch = 120;      // angle units of one notch

// What the control's surface shows: the picture, or the cross over a rejected input.
QImage OnSurface(qt::BarCodeWidget& barcode) {
  try {
    return platform::qt::ToQImage(barcode.control().Host().ControlSurface().GetImage());
  } catch (const Error&) {
    return {}; // larger than a picture may be
  }
}

} // namespace

class ZoomView::Canvas : public QWidget {
public:
  explicit Canvas(ZoomView& view) : view_(view) {
    setObjectName("zoomCanvas");
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(0xe9, 0xec, 0xef));
    setPalette(shade);
  }

  // The picture's top-left corner and its size, in this widget's pixels.
  QRectF Shown() const {
    const QImage picture = OnSurface(view_.barcode_);
    const QSizeF size = QSizeF(picture.size()) * view_.zoom_ / devicePixelRatioF();
    return {QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size};
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QImage picture = OnSurface(view_.barcode_);
    if (picture.isNull()) return;
    // Bars stay bars: each picture pixel becomes a block of screen pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(Shown(), picture);
  }

  void mousePressEvent(QMouseEvent* event) override { Forward(event); }
  void mouseReleaseEvent(QMouseEvent* event) override { Forward(event); }
  void mouseMoveEvent(QMouseEvent* event) override { Forward(event); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { Forward(event); }

private:
  // Over the picture the mouse is the control's, at the place it points to on the picture.
  void Forward(QMouseEvent* event) {
    const QRectF shown = Shown();
    // A release goes through even outside the picture, so a drag that began on it still ends for
    // the control.
    if (!shown.contains(event->position()) && event->type() != QEvent::MouseButtonRelease) return;
    // At a device ratio of 2 and zoom 4, an offset of 200 becomes 50, which is picture pixel 100
    // divided by the ratio.
    const QPointF at = (event->position() - shown.topLeft()) / view_.zoom_;
    QMouseEvent mapped(event->type(), at, event->globalPosition(), event->button(), event->buttons(),
                       event->modifiers());
    QCoreApplication::sendEvent(&view_.barcode_, &mapped);
  }

  ZoomView& view_;
};

ZoomView::ZoomView(qt::BarCodeWidget& barcode, QWidget* parent) : QScrollArea(parent), barcode_(barcode) {
  setObjectName("zoomView");
  canvas_ = new Canvas(*this);
  setWidget(canvas_);
  // layOut() sets the canvas size itself.
  setWidgetResizable(false);
  setAlignment(Qt::AlignCenter);
  connect(&barcode_, &qt::BarCodeWidget::OutputsChanged, this, [this] {
    layOut();
    canvas_->update();
  });
  layOut();
}

double ZoomView::FittingZoom() const {
  const QImage picture = OnSurface(barcode_);
  if (picture.isNull() || picture.width() == 0 || picture.height() == 0) return 1;
  const double ratio = devicePixelRatioF();
  const QSize room = viewport()->size() - QSize(2 * kMargin, 2 * kMargin);
  const double zoom =
      std::min(room.width() * ratio / picture.width(), room.height() * ratio / picture.height());
  // A view smaller than its margins gives a negative zoom, raised here to the smallest.
  return std::clamp(zoom, kSmallestZoom, kLargestZoom);
}

void ZoomView::setZoom(double zoom) {
  // Ends fitting, for the wheel too, so later resizes keep this zoom until fit() is called.
  fit_ = false;
  zoom_ = std::clamp(zoom, kSmallestZoom, kLargestZoom);
  layOut();
}

void ZoomView::fit() {
  fit_ = true;
  layOut();
}

void ZoomView::zoomBy(double factor) {
  setZoom(zoom_ * factor);
}

QSize ZoomView::shownSize() const {
  return canvas_->Shown().size().toSize();
}

void ZoomView::layOut() {
  const double before = zoom_;
  if (fit_) zoom_ = FittingZoom();
  const QImage picture = OnSurface(barcode_);
  const QSizeF shown = QSizeF(picture.size()) * zoom_ / devicePixelRatioF();
  const QSize needed(static_cast<int>(std::ceil(shown.width())) + 2 * kMargin,
                     static_cast<int>(std::ceil(shown.height())) + 2 * kMargin);
  // At least as large as the viewport, so Shown() can centre a small picture; a larger one gets
  // scroll bars.
  canvas_->resize(needed.expandedTo(viewport()->size()));
  canvas_->update();
  if (zoom_ != before) emit zoomChanged(zoom_);
}

void ZoomView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  layOut();
}

void ZoomView::wheelEvent(QWheelEvent* event) {
  // A fine wheel may send 30 units, a quarter notch, which zooms by about 1.06; a full notch back
  // gives 0.8.
  const double notches = event->angleDelta().y() / kNotch;
  // No vertical turn, as with sideways scrolling, is left to the scroll area.
  if (notches == 0) {
    QScrollArea::wheelEvent(event);
    return;
  }
  zoomBy(std::pow(kWheelStep, notches));
  event->accept();
}

} // namespace quorvel::studio
