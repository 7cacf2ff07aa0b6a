#pragma once

// Screens drawn the way real captures look, for the cleanup tests: one application window whose
// chrome stays while its text changes from page to page, and the textless screens (flat,
// gradient) whose difference hashes carry no information.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace quorvane::test {

// The lines of page `page`: a heading and paragraphs of ordinary words, different on every page
// (and the same for the same page number).
inline QStringList pageLines(int page) {
  static const QStringList vocabulary =
      QStringLiteral(
          "the a of to and in for on with by from at as is are was be this that it we you they our "
          "your their file folder screen window report import library capture text page note task "
          "ferry harbour schedule order invoice total shipping delivery review meeting agenda "
          "budget "
          "release build test commit branch merge server client request answer error warning "
          "update version draft final plan week month Monday Thursday morning evening team project "
          "customer support account payment card receipt price amount number list table chart "
          "value "
          "open close save move copy delete restore search filter sort group keep check read write")
          .split(QLatin1Char(' '));
  QRandomGenerator random(quint32(1000 + page));
  QStringList lines;
  lines << QStringLiteral("Chapter %1: %2 %3")
               .arg(page + 1)
               .arg(vocabulary[random.bounded(vocabulary.size())],
                    vocabulary[random.bounded(vocabulary.size())]);
  lines << QString();
  for (int paragraph = 0; paragraph < 4; ++paragraph) {
    const int count = 3 + random.bounded(3);
    for (int line = 0; line < count; ++line) {
      QStringList words;
      const int wanted = line + 1 == count ? 3 + random.bounded(6) : 9 + random.bounded(4);
      for (int w = 0; w < wanted; ++w)
        words << vocabulary[random.bounded(vocabulary.size())];
      lines << words.join(QLatin1Char(' '));
    }
    lines << QString();
  }
  return lines;
}

// A document window: title bar, sidebar, toolbar and the page's text, 1280 × 800.
inline QImage documentScreen(int page, QSize size = QSize(1280, 800)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor("#FFFFFF"));
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(size.width() / 1280.0, size.height() / 800.0);
  p.fillRect(QRect(0, 0, 1280, 38), QColor("#2E3440"));
  p.fillRect(QRect(0, 38, 240, 762), QColor("#ECEFF4"));
  p.fillRect(QRect(240, 38, 1040, 34), QColor("#D8DEE9"));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(14);
  p.setFont(font);
  p.setPen(QColor("#ECEFF4"));
  p.drawText(QPoint(16, 25), QStringLiteral("Reader — Handbook.pdf"));
  p.setPen(QColor("#4C566A"));
  const QStringList sidebar{"Contents", "Bookmarks", "Notes", "Highlights", "Search"};
  for (int i = 0; i < sidebar.size(); ++i)
    p.drawText(QPoint(20, 76 + i * 30), sidebar[i]);
  p.drawText(QPoint(256, 60), QStringLiteral("Page %1 of 30").arg(page + 1));
  font.setPixelSize(16);
  p.setFont(font);
  p.setPen(QColor("#1A1A1A"));
  const QStringList lines = pageLines(page);
  for (int i = 0; i < lines.size(); ++i)
    p.drawText(QPoint(280, 110 + i * 24), lines[i]);
  return image;
}

inline QImage flatScreen(QColor colour, QSize size = QSize(1280, 800)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Dark at the top to light at the bottom: every row is one grey, like a flat screen's.
inline QImage verticalGradientScreen(QSize size = QSize(1280, 800)) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, 0, size.height());
  gradient.setColorAt(0, QColor("#101018"));
  gradient.setColorAt(1, QColor("#C8D0E0"));
  p.fillRect(image.rect(), gradient);
  return image;
}

} // namespace quorvane::test
