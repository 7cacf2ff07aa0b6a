#pragma once

// A window whose every frame differs, as a scrolling page or a video does: what the recording
// benchmarks capture.

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

namespace quorvane::bench {

// Moving gradients and bars, redrawn about 60 times a second.
class BusyWindow : public QRasterWindow {
public:
  BusyWindow() {
    timer_.setInterval(16);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      ++tick_;
      update();
    });
    timer_.start();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    QLinearGradient g(QPointF(tick_ * 7 % width(), 0), QPointF(width(), height()));
    g.setColorAt(0, QColor::fromHsv(tick_ * 3 % 360, 200, 230));
    g.setColorAt(1, QColor::fromHsv((tick_ * 3 + 180) % 360, 200, 90));
    p.fillRect(QRect(QPoint(), size()), g);
    for (int i = 0; i < 24; ++i) {
      const int y = (i * 37 + tick_ * 5) % height();
      p.fillRect(QRect(0, y, width(), 9), QColor::fromHsv(i * 15, 120, 250));
      p.drawText(QPoint(20 + (tick_ + i * 40) % 300, y), QStringLiteral("line %1").arg(i));
    }
  }

private:
  QTimer timer_;
  int tick_ = 0;
};

} // namespace quorvane::bench
