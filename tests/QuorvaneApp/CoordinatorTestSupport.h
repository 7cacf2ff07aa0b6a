#pragma once

// Helpers of the coordinator, AI and storage suites: event-loop waits (EventLoop.h) and real
// image files.

#include "EventLoop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

namespace quorvane::test {

// A PNG unlike any other of the same seed; written under a hidden name and renamed into place,
// so a watcher never sees it half-written.
inline void writePng(const QString &path, int seed, int width = 320, int height = 240) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(0xF3, 0xF1, 0xEA));
  QPainter painter(&image);
  for (int row = 0; row < 20; ++row)
    painter.fillRect(10 + (row * seed) % 50, row * 12, 40 + (row * 37 + seed * 53) % 200, 6,
                     QColor((row * 29 + seed * 7) % 255, (seed * 13) % 255, 90));
  painter.end();
  QDir().mkpath(QFileInfo(path).path());
  const QString hidden = QFileInfo(path).path() + "/.incoming-" + QFileInfo(path).fileName();
  ASSERT_TRUE(image.save(hidden, "PNG"));
  ASSERT_TRUE(QFile::rename(hidden, path));
}

} // namespace quorvane::test
