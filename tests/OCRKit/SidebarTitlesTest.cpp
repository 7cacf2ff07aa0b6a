// A chat's sidebar as OCREngine reads it: bold titles of two short words, each over a line of
// smaller grey text, light and dark. Eight letters of bold proportional text keep to one pitch
// closely enough to pass for monospaced code, where a space between two letters in neighbouring
// cells was dropped ("Team team" read "Teamteam").
#include "OCRKit/OCREngine.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

QImage sidebar(bool dark, const QStringList &titles) {
  QImage image(320, 60 * static_cast<int>(titles.size()) + 20, QImage::Format_RGB32);
  image.fill(dark ? QColor("#1A1D23") : QColor("#F4F5F7"));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont bold(QStringLiteral("Inter"));
  bold.setPixelSize(14);
  bold.setWeight(QFont::DemiBold);
  QFont small(QStringLiteral("Inter"));
  small.setPixelSize(13);
  for (qsizetype i = 0; i < titles.size(); ++i) {
    const int top = 20 + 60 * static_cast<int>(i);
    painter.setFont(bold);
    painter.setPen(dark ? QColor("#F3F4F6") : QColor("#111827"));
    painter.drawText(QPointF(24, top + 14), titles[i]);
    painter.setFont(small);
    painter.setPen(dark ? QColor("#9CA3AF") : QColor("#6B7280"));
    painter.drawText(QPointF(24, top + 34), QStringLiteral("Folder campaign pending delivery."));
  }
  return image;
}

} // namespace

TEST(OCREngineSidebarTitles, BoldTitlesOfTwoWordsKeepTheirSpace) {
  const QStringList titles{QStringLiteral("Team team"),    QStringLiteral("Product team"),
                           QStringLiteral("Copy team"),    QStringLiteral("Open team"),
                           QStringLiteral("Import team"),  QStringLiteral("Panel team"),
                           QStringLiteral("Pending team"), QStringLiteral("Sync team")};
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const OCROutput output = OCREngine::recognize(sidebar(dark, titles), {});
    const QStringList lines = output.rawText.split(QLatin1Char('\n'));
    for (const QString &title : titles)
      EXPECT_TRUE(lines.contains(title)) << title.toStdString() << " in\n"
                                         << output.rawText.toStdString();
  }
}
