#pragma once

// Screens whose text comes in every size, drawn with real fonts through QPainter, with the text of
// each line and the figures on it known as they were drawn: dashboards of KPI cards, invoices and
// receipts, spreadsheets, slides with large titles, charts with labelled axes, banners over
// photographs. Light and dark, at a device pixel ratio of 1 or 2.

#include "../support/RenderedScreens.h"

#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QRandomGenerator>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace quorvane::test {

// One line of text as drawn: its text, its ink box in image pixels and the figures on it.
struct PageLine {
  QString text;
  QRectF rect;
  QStringList figures;
};

struct TextPage {
  QString name; // "dashboard-dark-2x-3"
  QString kind; // "dashboard", "invoice", "receipt", "spreadsheet", "slide", "chart", "banner"
  bool dark = false;
  double dpr = 1;
  QImage image;
  QList<PageLine> lines;
};

// The figures of a text: its tokens that hold a digit, without the punctuation that follows them
// in a sentence or the parentheses around them ("12.4%," gives "12.4%", "(8.25%)" gives "8.25%").
inline QStringList figuresOf(const QString &text) {
  QStringList figures;
  for (QString token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    while (!token.isEmpty() && QStringLiteral(",;:.").contains(token.back()))
      token.chop(1);
    if (token.startsWith(QLatin1Char('(')) && token.endsWith(QLatin1Char(')')))
      token = token.mid(1, token.size() - 2);
    else if (token.endsWith(QLatin1Char(')')) && token.count(QLatin1Char(')')) > token.count('('))
      token.chop(1);
    if (std::any_of(token.begin(), token.end(), [](QChar c) { return c.isDigit(); }))
      figures.append(token);
  }
  return figures;
}

inline QStringList figuresOf(const TextPage &page) {
  QStringList figures;
  for (const PageLine &line : page.lines)
    figures += line.figures;
  return figures;
}

// How many times the figure stands in the text on its own: not inside a longer figure or word.
inline int occurrences(const QString &text, const QString &figure) {
  const QRegularExpression pattern(QStringLiteral("(?<![\\w.,$%+-])") +
                                   QRegularExpression::escape(figure) +
                                   QStringLiteral("(?![\\w%]|[.,]\\d)"));
  int count = 0;
  for (auto it = pattern.globalMatch(text); it.hasNext(); it.next())
    ++count;
  return count;
}

// Of the figures, how many the text holds exactly (each occurrence in the text counts for one
// figure only). Runs of white space count as one space.
inline int figuresFound(const QStringList &figures, const QString &text) {
  const QString flat = text.simplified();
  QHash<QString, int> wanted;
  for (const QString &figure : figures)
    ++wanted[figure];
  int found = 0;
  for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
    found += std::min(it.value(), occurrences(flat, it.key()));
  return found;
}

namespace pages {

struct Palette {
  QColor page, panel, ink, muted, rule, accent, up, down;
};

inline Palette paletteFor(bool dark) {
  if (dark)
    return {QColor("#0F1115"), QColor("#1A1D23"), QColor("#F3F4F6"), QColor("#9CA3AF"),
            QColor("#2A2E36"), QColor("#818CF8"), QColor("#34D399"), QColor("#F87171")};
  return {QColor("#F4F5F7"), QColor("#FFFFFF"), QColor("#111827"), QColor("#6B7280"),
          QColor("#E5E7EB"), QColor("#4F46E5"), QColor("#059669"), QColor("#DC2626")};
}

inline QFont face(const QString &family, double pixels, int weight = QFont::Normal) {
  QFont font(family);
  font.setPixelSize(static_cast<int>(pixels));
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

// The families the pages are drawn in, each from a package scripts/install-deps installs
// (fonts-inter, fonts-dejavu-core, fonts-dejavu-extra). Without one, fontconfig would silently
// draw its text in another face, and the pages would no longer be the ones measured.
inline QStringList missingFamilies() {
  QStringList missing;
  for (const QString &family :
       {QStringLiteral("Inter"), QStringLiteral("Inter Display"),
        QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans Mono")})
    if (QFontInfo(QFont(family)).family() != family)
      missing.append(family);
  return missing;
}

inline QFont inter(double pixels, int weight = QFont::Normal) {
  return face(QStringLiteral("Inter"), pixels, weight);
}

// Thousands separated by commas: 1234567 gives "1,234,567".
inline QString grouped(qint64 value) {
  QString digits = QString::number(value < 0 ? -value : value);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
    digits.insert(at, QLatin1Char(','));
  return value < 0 ? QLatin1Char('-') + digits : digits;
}

inline QString money(QRandomGenerator &random, int lowest, int highest) {
  return QStringLiteral("$%1.%2")
      .arg(grouped(random.bounded(lowest, highest)))
      .arg(random.bounded(0, 100), 2, 10, QLatin1Char('0'));
}

inline QString percent(QRandomGenerator &random, int lowest, int highest) {
  return QStringLiteral("%1.%2%").arg(random.bounded(lowest, highest)).arg(random.bounded(0, 10));
}

inline QString signedPercent(QRandomGenerator &random) {
  return (random.bounded(3) == 0 ? QStringLiteral("-") : QStringLiteral("+")) +
         percent(random, 0, 40);
}

inline QString date(QRandomGenerator &random) {
  static const QStringList months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return QStringLiteral("%1 %2, 2026").arg(months[random.bounded(12)]).arg(random.bounded(1, 29));
}

// Draws a page's text and shapes in logical pixels and keeps the truth in image pixels.
class Writer {
public:
  Writer(TextPage &page, QSize logical, double dpr, const QColor &background) : page_(page) {
    page.dpr = dpr;
    page.image = QImage((QSizeF(logical) * dpr).toSize(), QImage::Format_RGB32);
    page.image.fill(background);
    painter_.begin(&page.image);
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::TextAntialiasing);
    painter_.scale(dpr, dpr);
  }
  QPainter &painter() { return painter_; }

  void fill(const QRectF &rect, const QBrush &brush, double radius = 0,
            const QColor &border = QColor()) {
    painter_.setPen(border.isValid() ? QPen(border, 1) : QPen(Qt::NoPen));
    painter_.setBrush(brush);
    if (radius > 0)
      painter_.drawRoundedRect(rect, radius, radius);
    else
      painter_.drawRect(rect);
  }

  // One line whose ink starts at x, with its top at `top`; returns its advance. `seen` is the
  // text a reader can see when the line runs off the image (the truth then holds that).
  double text(const QString &line, double x, double top, const QFont &font, const QColor &colour,
              const QString &seen = QString()) {
    const QFontMetricsF metrics(font);
    painter_.setFont(font);
    painter_.setPen(colour);
    const QPointF origin(x, top + metrics.ascent());
    painter_.drawText(origin, line);
    const QString visible = seen.isEmpty() ? line : seen;
    const QRectF ink = metrics.tightBoundingRect(visible).translated(origin);
    const QRectF pixels(ink.topLeft() * page_.dpr, ink.size() * page_.dpr);
    page_.lines.append(
        {visible, pixels.intersected(QRectF(page_.image.rect())), figuresOf(visible)});
    return metrics.horizontalAdvance(line);
  }

  double textRight(const QString &line, double right, double top, const QFont &font,
                   const QColor &colour) {
    const double width = QFontMetricsF(font).horizontalAdvance(line);
    return text(line, right - width, top, font, colour);
  }

  double textCentred(const QString &line, double centre, double top, const QFont &font,
                     const QColor &colour) {
    const double width = QFontMetricsF(font).horizontalAdvance(line);
    return text(line, centre - width / 2, top, font, colour);
  }

private:
  TextPage &page_;
  QPainter painter_;
};

inline TextPage begin(const QString &kind, bool dark, double dpr, quint32 seed) {
  TextPage page;
  page.kind = kind;
  page.dark = dark;
  page.name = QStringLiteral("%1-%2-%3x-%4")
                  .arg(kind, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                  .arg(dpr)
                  .arg(seed);
  return page;
}

// A figure as KPI cards set it, with the face it is set in.
struct Kpi {
  QString label, figure;
  QFont font;
};

} // namespace pages

// An analytics dashboard: a sidebar, a heading, KPI cards whose figures are set in large bold,
// light or condensed numerals on plain, tinted and gradient cards, and a table of regions.
// Narrower screens drop the sidebar and set fewer cards per row.
inline TextPage dashboardPage(bool dark, double dpr, quint32 seed, QSize size = {1440, 900}) {
  using namespace pages;
  TextPage page = begin(QStringLiteral("dashboard"), dark, dpr, seed);
  const Palette c = paletteFor(dark);
  Writer w(page, size, dpr, c.page);
  QRandomGenerator random(seed);
  const double width = size.width(), height = size.height();
  double left = 24;
  if (width >= 1200) {
    w.fill(QRectF(0, 0, 232, height), c.panel);
    w.text(QStringLiteral("Pulse Analytics"), 24, 24, inter(18, QFont::Bold), c.ink);
    const QStringList nav{"Overview", "Revenue", "Customers", "Orders", "Reports", "Settings"};
    for (int i = 0; i < nav.size(); ++i)
      w.text(nav[i], 24, 80 + i * 40, inter(14, i == 0 ? QFont::DemiBold : QFont::Normal),
             i == 0 ? c.accent : c.muted);
    left = 264;
  }
  const double right = width - 32;
  w.text(QStringLiteral("Weekly report %1: Sales").arg(random.bounded(2, 9)), left, 26,
         inter(30, QFont::DemiBold), c.ink);
  w.textRight(QStringLiteral("%1 - %2").arg(date(random), date(random)), right, 36, inter(13),
              c.muted);

  const QList<Kpi> small{
      {QStringLiteral("Total revenue"), money(random, 10000, 99999), inter(44, QFont::Bold)},
      {QStringLiteral("Orders"), grouped(random.bounded(100000, 999999)),
       inter(48, QFont::DemiBold)},
      {QStringLiteral("Conversion rate"), percent(random, 1, 40),
       face(QStringLiteral("DejaVu Sans Condensed"), 50, QFont::Bold)},
      {QStringLiteral("Avg. response time"), QStringLiteral("%1 ms").arg(random.bounded(90, 999)),
       inter(48, QFont::Light)},
  };
  const QList<Kpi> large{
      {QStringLiteral("Active subscribers"), grouped(random.bounded(100000, 999999)),
       face(QStringLiteral("Inter Display"), 104, QFont::Bold)},
      {QStringLiteral("Net revenue this month"),
       QStringLiteral("$%1k").arg(random.bounded(100, 999)), inter(96, QFont::ExtraBold)},
      {QStringLiteral("Uptime"), percent(random, 90, 99), inter(88, QFont::Light)},
  };
  const double gap = 24;
  double top = 96;
  int card = 0;
  const auto row = [&](const QList<Kpi> &kpis, double least, double tall) {
    const int across = std::max(
        1, std::min<int>(kpis.size(), static_cast<int>((right - left + gap) / (least + gap))));
    const double cardWidth = (right - left - gap * (across - 1)) / across;
    for (int i = 0; i < across; ++i, ++card) {
      const Kpi &kpi = kpis[i];
      const QRectF box(left + i * (cardWidth + gap), top, cardWidth, tall);
      const int style = (card + static_cast<int>(seed)) % 3;
      QColor ink = c.ink, muted = c.muted;
      if (style == 1) {
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, QColor("#6366F1"));
        gradient.setColorAt(1, QColor("#A855F7"));
        w.fill(box, gradient, 14);
        ink = QColor(Qt::white);
        muted = QColor("#E0E7FF");
      } else {
        w.fill(box, style == 2 ? (dark ? QColor("#1E2433") : QColor("#EEF2FF")) : c.panel, 14,
               c.rule);
      }
      w.text(kpi.label, box.left() + 20, box.top() + 18, inter(13, QFont::Medium), muted);
      // Cards set their figure as large as it fits.
      QFont font = kpi.font;
      while (font.pixelSize() > 24 &&
             QFontMetricsF(font).horizontalAdvance(kpi.figure) > box.width() - 40)
        font.setPixelSize(font.pixelSize() - 4);
      const QFontMetricsF metrics(font);
      const double figureTop = box.top() + 44;
      w.text(kpi.figure, box.left() + 20, figureTop, font, ink);
      const QString delta = signedPercent(random);
      w.text(delta, box.left() + 20, figureTop + metrics.height() + 4, inter(12, QFont::DemiBold),
             style == 1                           ? ink
             : delta.startsWith(QLatin1Char('-')) ? c.down
                                                  : c.up);
      w.text(QStringLiteral("vs last week"),
             box.left() + 28 + QFontMetricsF(inter(12, QFont::DemiBold)).horizontalAdvance(delta),
             figureTop + metrics.height() + 4, inter(12), muted);
    }
    top += tall + gap;
  };
  row(small, 250, 160);
  row(large, 340, 220);

  // A table of regions under the cards, as far as the screen reaches.
  if (top + 80 < height) {
    w.fill(QRectF(left, top, right - left, height - top - 24), c.panel, 14, c.rule);
    const double columns[]{left + 20, left + (right - left) * 0.45, left + (right - left) * 0.7,
                           right - 20};
    w.text(QStringLiteral("Top regions"), columns[0], top + 16, inter(16, QFont::DemiBold), c.ink);
    double y = top + 52;
    const QStringList heads{"Region", "Orders", "Revenue", "Change"};
    for (int i = 0; i < 3; ++i)
      w.text(heads[i], columns[i], y, inter(12, QFont::DemiBold), c.muted);
    w.textRight(heads[3], columns[3], y, inter(12, QFont::DemiBold), c.muted);
    static const QStringList regions{"North America", "Western Europe", "Southeast Asia",
                                     "South America", "Middle East",    "Oceania"};
    for (int i = 0; i < regions.size() && y + 60 < height; ++i) {
      y += 30;
      w.fill(QRectF(left + 12, y - 8, right - left - 24, 1), c.rule);
      w.text(regions[i], columns[0], y, inter(14), c.ink);
      w.text(grouped(random.bounded(1000, 99999)), columns[1], y, inter(14), c.ink);
      w.text(money(random, 1000, 999999), columns[2], y, inter(14), c.ink);
      const QString change = signedPercent(random);
      w.textRight(change, columns[3], y, inter(14, QFont::Medium),
                  change.startsWith(QLatin1Char('-')) ? c.down : c.up);
    }
  }
  return page;
}

// An invoice as a document viewer shows it: a page on the viewer's background, a large title,
// dates, a table of items with prices and a large total.
inline TextPage invoicePage(bool dark, double dpr, quint32 seed, QSize size = {1440, 900}) {
  using namespace pages;
  TextPage page = begin(QStringLiteral("invoice"), dark, dpr, seed);
  const Palette c = paletteFor(dark);
  Writer w(page, size, dpr, dark ? QColor("#202124") : QColor("#DADCE0"));
  QRandomGenerator random(seed);
  const QRectF sheet((size.width() - 860) / 2.0, 24, 860, size.height() + 40);
  w.fill(sheet, dark ? QColor("#111827") : QColor(Qt::white));
  const double l = sheet.left() + 56, r = sheet.right() - 56;
  w.text(QStringLiteral("INVOICE"), l, 64, inter(40, QFont::Bold), c.ink);
  w.textRight(QStringLiteral("Northwind Studio"), r, 64, inter(18, QFont::DemiBold), c.ink);
  w.textRight(QStringLiteral("%1 Market Street, Suite %2")
                  .arg(random.bounded(100, 999))
                  .arg(random.bounded(100, 500)),
              r, 92, inter(13), c.muted);
  w.textRight(QStringLiteral("San Francisco, CA 94105"), r, 112, inter(13), c.muted);
  const QStringList facts{"Invoice number", "Date issued", "Due date"};
  const QStringList values{QStringLiteral("INV-2026-%1").arg(random.bounded(1000, 9999)),
                           date(random), date(random)};
  for (int i = 0; i < 3; ++i) {
    w.text(facts[i], l + i * 200, 160, inter(12), c.muted);
    w.text(values[i], l + i * 200, 180, inter(15, QFont::DemiBold), c.ink);
  }
  w.text(QStringLiteral("Bill to"), l + 600, 160, inter(12), c.muted);
  w.text(QStringLiteral("Acme Robotics Ltd."), l + 600, 180, inter(15, QFont::DemiBold), c.ink);
  double y = 240;
  const double qty = l + 430, unit = l + 600;
  w.text(QStringLiteral("Description"), l, y, inter(12, QFont::DemiBold), c.muted);
  w.textRight(QStringLiteral("Qty"), qty, y, inter(12, QFont::DemiBold), c.muted);
  w.textRight(QStringLiteral("Unit price"), unit, y, inter(12, QFont::DemiBold), c.muted);
  w.textRight(QStringLiteral("Amount"), r, y, inter(12, QFont::DemiBold), c.muted);
  static const QStringList items{"Brand identity design",   "Website redesign, 12 pages",
                                 "Product photography",     "Hosting, 12 months",
                                 "Copywriting and editing", "Support retainer"};
  y += 30;
  for (const QString &item : items) {
    w.fill(QRectF(l, y - 10, r - l, 1), c.rule);
    const int count = random.bounded(1, 12);
    w.text(item, l, y, inter(15), c.ink);
    w.textRight(QString::number(count), qty, y, inter(15), c.ink);
    w.textRight(money(random, 20, 2500), unit, y, inter(15), c.ink);
    w.textRight(money(random, 100, 25000), r, y, inter(15), c.ink);
    y += 38;
  }
  w.fill(QRectF(l, y - 10, r - l, 1), c.rule);
  y += 10;
  w.text(QStringLiteral("Subtotal"), unit - 120, y, inter(14), c.muted);
  w.textRight(money(random, 5000, 60000), r, y, inter(14), c.ink);
  y += 28;
  w.text(QStringLiteral("Tax (%1%)").arg(QStringLiteral("8.25")), unit - 120, y, inter(14),
         c.muted);
  w.textRight(money(random, 100, 5000), r, y, inter(14), c.ink);
  y += 40;
  w.text(QStringLiteral("Total due"), l, y + 8, inter(20, QFont::DemiBold), c.ink);
  w.textRight(money(random, 5000, 65000), r, y, inter(36, QFont::Bold), c.accent);
  y += 72;
  if (y + 20 < size.height())
    w.text(QStringLiteral("Payment due within 30 days. Thank you for your business!"), l, y,
           inter(13), c.muted);
  return page;
}

// A till receipt photographed flat: a narrow strip of monospaced text with a large total.
inline TextPage receiptPage(bool dark, double dpr, quint32 seed, QSize size = {900, 900}) {
  using namespace pages;
  TextPage page = begin(QStringLiteral("receipt"), dark, dpr, seed);
  Writer w(page, size, dpr, dark ? QColor("#1B1B1F") : QColor("#C9CCD1"));
  QRandomGenerator random(seed);
  const QColor ink = dark ? QColor("#E8E8EA") : QColor("#202020");
  const QRectF strip(size.width() / 2.0 - 200, 20, 400, size.height() + 20);
  w.fill(strip, dark ? QColor("#2A2A2E") : QColor("#FBFBF8"));
  const QFont mono = face(QStringLiteral("DejaVu Sans Mono"), 15);
  const double l = strip.left() + 28, r = strip.right() - 28;
  w.textCentred(QStringLiteral("CORNER CAFE"), strip.center().x(), 48,
                face(QStringLiteral("DejaVu Sans Mono"), 28, QFont::Bold), ink);
  w.textCentred(QStringLiteral("Order #%1").arg(random.bounded(1000, 9999)), strip.center().x(), 94,
                mono, ink);
  w.textCentred(QStringLiteral("03/%1/2026 %2:%3 AM")
                    .arg(random.bounded(10, 29))
                    .arg(random.bounded(7, 12), 2, 10, QLatin1Char('0'))
                    .arg(random.bounded(0, 60), 2, 10, QLatin1Char('0')),
                strip.center().x(), 118, mono, ink);
  static const QStringList items{"Flat white",   "Oat latte",       "Croissant",
                                 "Banana bread", "Sparkling water", "Avocado toast"};
  double y = 170;
  for (const QString &item : items) {
    w.text(item, l, y, mono, ink);
    w.textRight(QStringLiteral("%1.%2").arg(random.bounded(2, 15)).arg(random.bounded(10, 99)), r,
                y, mono, ink);
    y += 26;
  }
  y += 14;
  w.text(QStringLiteral("Tax 7%"), l, y, mono, ink);
  w.textRight(QStringLiteral("%1.%2").arg(random.bounded(1, 4)).arg(random.bounded(10, 99)), r, y,
              mono, ink);
  y += 40;
  const QFont total = face(QStringLiteral("DejaVu Sans Mono"), 26, QFont::Bold);
  w.text(QStringLiteral("TOTAL"), l, y, total, ink);
  w.textRight(money(random, 20, 99), r, y, total, ink);
  y += 60;
  w.textCentred(QStringLiteral("Thank you, see you soon!"), strip.center().x(), y, mono, ink);
  return page;
}

// A spreadsheet: toolbar, formula bar, lettered columns and numbered rows, cells of dates, counts,
// prices and percentages inside grid lines.
inline TextPage spreadsheetPage(bool dark, double dpr, quint32 seed, QSize size = {1440, 900}) {
  using namespace pages;
  TextPage page = begin(QStringLiteral("spreadsheet"), dark, dpr, seed);
  const Palette c = paletteFor(dark);
  const QColor sheet = dark ? QColor("#1E1E1E") : QColor(Qt::white);
  Writer w(page, size, dpr, sheet);
  QRandomGenerator random(seed);
  w.fill(QRectF(0, 0, size.width(), 44), c.panel);
  w.text(QStringLiteral("Q3 sales by region.xlsx"), 16, 14, inter(14, QFont::DemiBold), c.ink);
  w.fill(QRectF(0, 44, size.width(), 30), dark ? QColor("#252526") : QColor("#F8F9FA"));
  w.text(QStringLiteral("fx"), 16, 51, inter(13, QFont::DemiBold), c.muted);
  w.text(QStringLiteral("=SUM(E2:E%1)").arg(random.bounded(20, 40)), 56, 51, inter(13), c.ink);
  const double rowHeight = 26, gutter = 48, top = 74;
  const QList<double> widths{120, 170, 110, 110, 150, 110, 130};
  const QStringList heads{"Date", "Region", "Units", "Price", "Revenue", "Margin", "Status"};
  const QColor grid = dark ? QColor("#3A3A3A") : QColor("#E2E3E5");
  const QColor header = dark ? QColor("#2D2D30") : QColor("#F1F3F4");
  w.fill(QRectF(0, top, size.width(), rowHeight), header);
  w.fill(QRectF(0, top, gutter, size.height() - top), header);
  double x = gutter;
  for (int col = 0; col < widths.size() && x < size.width(); ++col) {
    w.textCentred(QString(QChar('A' + col)), x + widths[col] / 2, top + 7, inter(12), c.muted);
    x += widths[col];
  }
  static const QStringList regions{"Northeast", "Southwest", "Midwest", "Pacific", "Mountain"};
  static const QStringList statuses{"Shipped", "Pending", "Invoiced", "Closed"};
  for (int row = 1; top + (row + 1) * rowHeight < size.height(); ++row) {
    const double y = top + row * rowHeight;
    w.fill(QRectF(0, y, size.width(), 1), grid);
    w.textCentred(QString::number(row), gutter / 2, y + 7, inter(12), c.muted);
    QStringList cells;
    if (row == 1) {
      cells = heads;
    } else {
      cells << QStringLiteral("2026-%1-%2")
                   .arg(random.bounded(7, 10), 2, 10, QLatin1Char('0'))
                   .arg(random.bounded(1, 29), 2, 10, QLatin1Char('0'))
            << regions[random.bounded(regions.size())] << grouped(random.bounded(10, 9999))
            << money(random, 5, 999) << money(random, 1000, 250000) << percent(random, 5, 60)
            << statuses[random.bounded(statuses.size())];
    }
    x = gutter;
    for (int col = 0; col < widths.size() && x + widths[col] <= size.width(); ++col) {
      const QFont font = inter(13, row == 1 ? QFont::DemiBold : QFont::Normal);
      const bool number = row > 1 && col >= 2 && col <= 5;
      if (number)
        w.textRight(cells[col], x + widths[col] - 8, y + 6, font, c.ink);
      else
        w.text(cells[col], x + 8, y + 6, font, c.ink);
      x += widths[col];
    }
  }
  x = gutter;
  for (double width : widths) {
    w.fill(QRectF(x, top, 1, size.height() - top), grid);
    x += width;
  }
  return page;
}

// A presentation slide filling the screen: a large title, a very large figure with its caption
// and bullet lines with figures; on a gradient in the dark theme.
inline TextPage slidePage(bool dark, double dpr, quint32 seed, QSize size = {1440, 900}) {
  using namespace pages;
  TextPage page = begin(QStringLiteral("slide"), dark, dpr, seed);
  Writer w(page, size, dpr, dark ? QColor("#1E1B4B") : QColor(Qt::white));
  QRandomGenerator random(seed);
  const double width = size.width(), height = size.height();
  QColor ink("#111827"), muted("#4B5563"), accent("#4F46E5");
  if (dark) {
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor("#1E1B4B"));
    gradient.setColorAt(1, QColor("#6D28D9"));
    w.fill(QRectF(0, 0, width, height), gradient);
    ink = QColor(Qt::white);
    muted = QColor("#DDD6FE");
    accent = QColor("#FDE68A");
  }
  const double l = width * 0.07;
  w.text(QStringLiteral("Quarterly results"), l, height * 0.08, inter(64, QFont::Bold), ink);
  w.text(QStringLiteral("Fiscal year 2026, quarter %1").arg(random.bounded(1, 5)), l,
         height * 0.08 + 86, inter(28), muted);
  const double figureTop = height * 0.34;
  const QFont big = inter(std::min(150.0, height / 6), QFont::ExtraBold);
  w.text(QStringLiteral("+%1%").arg(random.bounded(11, 89)), l, figureTop, big, accent);
  w.text(QStringLiteral("growth in recurring revenue"), l,
         figureTop + QFontMetricsF(big).height() + 4, inter(24), muted);
  const double bullets = width * 0.52;
  double y = figureTop + 10;
  const QStringList lines{
      QStringLiteral("Revenue reached $%1.%2M").arg(random.bounded(2, 9)).arg(random.bounded(10)),
      QStringLiteral("%1 new enterprise customers").arg(random.bounded(12, 99)),
      QStringLiteral("Churn down to %1").arg(percent(random, 1, 5)),
      QStringLiteral("Launch on %1").arg(date(random))};
  for (const QString &line : lines) {
    if (bullets + 30 + QFontMetricsF(inter(26)).horizontalAdvance(line) > width)
      break;
    w.fill(QRectF(bullets, y + 12, 10, 10), accent, 5);
    w.text(line, bullets + 30, y, inter(26), ink);
    y += 56;
  }
  w.textRight(QStringLiteral("%1").arg(random.bounded(2, 30)), width - 40, height - 48, inter(16),
              muted);
  return page;
}

// Charts on a report page: bars with their values above, labelled axes and a legend, and a line
// chart's total beside its title.
inline TextPage chartPage(bool dark, double dpr, quint32 seed, QSize size = {1440, 900}) {
  using namespace pages;
  TextPage page = begin(QStringLiteral("chart"), dark, dpr, seed);
  const Palette c = paletteFor(dark);
  Writer w(page, size, dpr, c.page);
  QRandomGenerator random(seed);
  const double width = size.width(), height = size.height();
  const QRectF card(32, 32, width - 64, height - 64);
  w.fill(card, c.panel, 16, c.rule);
  w.text(QStringLiteral("Monthly active users"), card.left() + 32, card.top() + 28,
         inter(22, QFont::DemiBold), c.ink);
  w.text(QStringLiteral("Total: %1 users").arg(grouped(random.bounded(100000, 2000000))),
         card.left() + 32, card.top() + 64, inter(28, QFont::Bold), c.ink);
  w.textRight(QStringLiteral("Jan - Dec 2026"), card.right() - 32, card.top() + 34, inter(13),
              c.muted);
  const QRectF plot(card.left() + 90, card.top() + 150, card.width() - 140, card.height() - 230);
  const int steps = 4;
  for (int i = 0; i <= steps; ++i) {
    const double y = plot.bottom() - plot.height() * i / steps;
    w.fill(QRectF(plot.left(), y, plot.width(), 1), c.rule);
    w.textRight(i == 0 ? QStringLiteral("0") : QStringLiteral("%1k").arg(i * 25), plot.left() - 12,
                y - 8, inter(12), c.muted);
  }
  static const QStringList months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int count = plot.width() > 900 ? 12 : 6;
  const double slot = plot.width() / count;
  for (int i = 0; i < count; ++i) {
    const double value = 20 + random.bounded(80.0);
    const double barHeight = plot.height() * value / 100;
    const QRectF bar(plot.left() + i * slot + slot * 0.25, plot.bottom() - barHeight, slot * 0.5,
                     barHeight);
    w.fill(bar, c.accent, 4);
    w.textCentred(QStringLiteral("%1.%2k").arg(static_cast<int>(value)).arg(random.bounded(10)),
                  bar.center().x(), bar.top() - 20, inter(11, QFont::Medium), c.ink);
    w.textCentred(months[i], bar.center().x(), plot.bottom() + 10, inter(12), c.muted);
  }
  w.fill(QRectF(plot.left(), card.bottom() - 44, 12, 12), c.accent, 3);
  w.text(QStringLiteral("2026 users"), plot.left() + 20, card.bottom() - 47, inter(13), c.muted);
  w.text(QStringLiteral("Users (thousands)"), card.left() + 32, plot.top() - 44,
         inter(12, QFont::Medium), c.muted);
  return page;
}

namespace pages {

// A shop's landing page: a photograph across the top with a large heading, a line and a button
// set over it, then products with their prices. The heading and the button's label are white and
// black, or in colours of the shop's own.
inline TextPage heroBannerPage(bool dark, double dpr, quint32 seed, QSize size, bool coloured) {
  TextPage page =
      begin(coloured ? QStringLiteral("colour banner") : QStringLiteral("banner"), dark, dpr, seed);
  const Palette c = paletteFor(dark);
  Writer w(page, size, dpr, dark ? QColor("#111111") : QColor(Qt::white));
  QRandomGenerator random(seed);
  const double width = size.width(), height = size.height();
  w.text(QStringLiteral("Harbor Goods"), 32, 22, inter(20, QFont::Bold), c.ink);
  const QStringList nav{"Shop", "Journal", "About", "Cart (2)"};
  double x = width - 32;
  for (qsizetype i = nav.size() - 1; i >= 0; --i)
    x -= w.textRight(nav[i], x, 26, inter(14), c.ink) + 28;
  const QRectF hero(0, 72, width, std::min(440.0, height * 0.5));
  // The photograph in image pixels, as the page would show a high-resolution one.
  const QRectF heroPixels(hero.topLeft() * dpr, hero.size() * dpr);
  w.painter().save();
  w.painter().resetTransform();
  w.painter().drawImage(heroPixels.topLeft(), photograph(heroPixels.size().toSize(), seed));
  w.painter().restore();
  // Half the banners darken the photograph's left part behind the text, half do not.
  if (seed % 2 == 0) {
    QLinearGradient scrim(hero.topLeft(), hero.topRight());
    scrim.setColorAt(0, QColor(0, 0, 0, 150));
    scrim.setColorAt(0.6, QColor(0, 0, 0, 0));
    w.fill(hero, scrim);
  }
  const QFont heading = inter(std::min(72.0, width / 16), QFont::ExtraBold);
  const QColor white(Qt::white);
  // Brand colours: a yellow, red, orange or green heading; a button of another colour.
  static const QColor headings[] = {QColor("#FFC928"), QColor("#FF4D4D"), QColor("#FF8A00"),
                                    QColor("#5BE49B")};
  static const QColor buttons[] = {QColor("#E53935"), QColor("#1E88E5"), QColor("#FFC928"),
                                   QColor("#8E24AA")};
  const QColor headingColour = coloured ? headings[seed % 4] : white;
  const QColor buttonColour = coloured ? buttons[(seed / 4) % 4] : white;
  const QColor labelColour =
      !coloured ? QColor("#111111") : (buttonColour.lightness() > 150 ? QColor("#3A2A00") : white);
  double y = hero.top() + hero.height() * 0.22;
  w.text(QStringLiteral("Summer sale: %1% off").arg(random.bounded(2, 7) * 10), 64, y, heading,
         headingColour);
  y += QFontMetricsF(heading).height() + 8;
  w.text(QStringLiteral("Ends Sunday, June %1 at 11:59 PM").arg(random.bounded(10, 29)), 64, y,
         inter(24, QFont::Medium), coloured && seed % 3 == 0 ? headingColour : white);
  y += 56;
  w.fill(QRectF(64, y, 150, 48), buttonColour, 24);
  w.textCentred(QStringLiteral("Shop now"), 64 + 75, y + 14, inter(16, QFont::DemiBold),
                labelColour);
  static const QStringList products{"Linen throw", "Oak side table", "Ceramic vase",
                                    "Wool rug",    "Brass lamp",     "Cotton towels"};
  const double tile = (width - 64 - 5 * 24) / 6;
  const double top = hero.bottom() + 32;
  for (int i = 0; i < 6 && top + 60 < height; ++i) {
    const double l = 32 + i * (tile + 24);
    if (top + tile * 0.6 + 70 < height) {
      w.fill(QRectF(l, top, tile, tile * 0.6), dark ? QColor("#262626") : QColor("#F3F4F6"), 8);
      w.text(products[i], l, top + tile * 0.6 + 12, inter(15), c.ink);
      w.text(money(random, 20, 900), l, top + tile * 0.6 + 36, inter(18, QFont::Bold), c.ink);
    } else {
      w.text(products[i], l, top, inter(15), c.ink);
      w.text(money(random, 20, 900), l, top + 24, inter(18, QFont::Bold), c.ink);
    }
  }
  return page;
}

} // namespace pages

inline TextPage bannerPage(bool dark, double dpr, quint32 seed, QSize size = {1440, 900}) {
  return pages::heroBannerPage(dark, dpr, seed, size, false);
}

// The banner with its heading, and sometimes its line, in a colour, and a coloured button.
inline TextPage colourBannerPage(bool dark, double dpr, quint32 seed, QSize size = {1440, 900}) {
  return pages::heroBannerPage(dark, dpr, seed, size, true);
}

// A heading cut by the edge of a region capture: the capture ends in the space after the
// heading's colon, a few pixels past its ink; the text a reader sees is "Weekly report 4:".
inline TextPage cutHeadingPage(bool dark, double dpr, int heading) {
  using namespace pages;
  TextPage page = begin(QStringLiteral("cut heading"), dark, dpr, static_cast<quint32>(heading));
  const Palette c = paletteFor(dark);
  const QFont font = inter(heading, QFont::DemiBold);
  const QFontMetricsF metrics(font);
  const QString seen = QStringLiteral("Weekly report 4:");
  // The capture's right edge: 3 pixels past the colon's ink.
  const double edge = 24 + metrics.tightBoundingRect(seen).right() + 3 / dpr;
  Writer w(page, QSize(static_cast<int>(edge), static_cast<int>(heading * 3.2)), dpr, c.page);
  w.text(QStringLiteral("Weekly report 4: Sales pipeline"), 24, heading * 0.3, font, c.ink, seen);
  w.text(QStringLiteral("Updated Mar 9, 2026"), 24, heading * 1.8, inter(13), c.muted);
  return page;
}

} // namespace quorvane::test
