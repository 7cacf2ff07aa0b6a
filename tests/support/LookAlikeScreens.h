/*
 * Paints window captures of 1280 by 800 points from fixed text, colours and coordinates, so two
 * calls of a screen function differ just by their arguments. A drawn screen makes a Canvas, paints
 * in points through its painter and finishes with take(), after which that canvas can't be painted
 * on. lookAlikePairs() returns finished images, while trueCopies() returns recipes: run make on a
 * capture, then hand the result with the recipe's format and quality to reencoded(). Text needs a
 * QGuiApplication before the first screen is drawn.
 */
#pragma once

// Pairs of screens that look alike but are not the same capture (a test run that passed and one
// that failed, an invoice whose total differs by one digit, a dashboard with one figure changed,
// a chat with one more message, blank screens of near colours), and the true copies of a capture
// that a user ends up with (resized by a pixel, halved, re-encoded, re-saved, cropped by two
// pixels). Drawn with the fonts and layouts of real windows, light and dark.

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quorvane::test {

namespace lookalike {

// Sizes are in pixels, not typographic points, so the display's DPI has no say in the layout; the
// canvas scale enlarges them later. If the family isn't installed Qt substitutes another, and text
// widths change with it.
inline QFont font(const char *family, int pixels, bool bold = false) {
  QFont f(QString::fromLatin1(family));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// Device pixels per point of the screen: 2 on a high-density display.
struct Canvas {
  // Has to stay declared before p: members are destroyed in reverse order, and a painter must be
  // gone before the image it paints on.
  QImage image;
  QPainter p;
  Canvas(QSize points, double density, QColor background)
      : image(QSize(int(points.width() * density), int(points.height() * density)),
              QImage::Format_RGB32) {
    // A new QImage holds uninitialised pixels, so the fill has to come before anything is drawn or
    // blended.
    image.fill(background);
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here callers give coordinates and font sizes in points: at density 2 the image is 2560
    // x 1600 and a 14-pixel font is drawn at 28 with its full detail, not as an enlarged small
    // picture.
    p.scale(density, density);
  }
  // Ends painting before the image is handed out, so no active painter is left on the returned
  // pixels. Drawing on p afterwards has no effect.
  QImage take() {
    p.end();
    return image;
  }
};

} // namespace lookalike

// A terminal after a test run: the build's output, the test lines and `last` as the last line.
inline QImage terminalScreen(const QString &last, bool dark = true, double density = 1.0,
                             int extraLines = 0) {
  using namespace lookalike;
  Canvas c(QSize(1280, 800), density, dark ? QColor("#1E1E2E") : QColor("#FAFAFA"));
  c.p.fillRect(QRectF(0, 0, 1280, 30), dark ? QColor("#313244") : QColor("#E6E6E6"));
  c.p.setPen(dark ? QColor("#CDD6F4") : QColor("#333333"));
  c.p.setFont(font("DejaVu Sans", 13));
  c.p.drawText(QRectF(0, 0, 1280, 30), Qt::AlignCenter, QStringLiteral("sam@build-01: ~/quay"));
  c.p.setFont(font("DejaVu Sans Mono", 14));
  QStringList lines{"$ cmake --build build -j 8 && ctest --test-dir build",
                    "[1/214] Building CXX object src/core/CMakeFiles/core.dir/Buffer.cpp.o",
                    "[2/214] Building CXX object src/core/CMakeFiles/core.dir/Channel.cpp.o",
                    "[3/214] Building CXX object src/net/CMakeFiles/net.dir/Socket.cpp.o",
                    "[214/214] Linking CXX executable tests/QuayTests",
                    "Test project /home/sam/quay/build"};
  const QStringList tests{"BufferTest", "ChannelTest", "SocketTest", "ParserTest",
                          "RouterTest", "SessionTest", "StoreTest",  "QueueTest",
                          "TimerTest",  "ConfigTest",  "LoggerTest", "ArchiveTest"};
  // Two rows for each test. Name and dots together fill 18 characters, which keeps the word Passed
  // in one column of the monospaced font: BufferTest has 10 letters and gets 8 dots. %1 occurs
  // twice in the second format, and both places take the same number.
  for (int i = 0; i < tests.size(); ++i)
    lines << QStringLiteral("    Start %1: %2").arg(i + 1, 2).arg(tests[i])
          << QStringLiteral("%1/%2 Test #%1: %3 %4   Passed    %5 sec")
                 .arg(i + 1, 2)
                 .arg(tests.size())
                 .arg(tests[i])
                 .arg(QString(18 - tests[i].size(), QLatin1Char('.')))
                 .arg(0.03 + 0.11 * i, 0, 'f', 2);
  // Each of these moves the last line down by one row, 20 points. Up to six fit: the last baseline
  // is then 52 + 37 * 20 = 792 of 800.
  for (int i = 0; i < extraLines; ++i)
    lines << QStringLiteral("    note: retried step %1 after a timeout").arg(i + 1);
  lines << QString() << last;
  for (int i = 0; i < lines.size(); ++i) {
    c.p.setPen(dark ? QColor("#CDD6F4") : QColor("#1F1F1F"));
    c.p.drawText(QPointF(12, 52 + i * 20), lines[i]);
  }
  return c.take();
}

// An invoice in a document viewer; `total` is the amount due.
inline QImage invoiceScreen(const QString &total, double density = 1.0) {
  using namespace lookalike;
  Canvas c(QSize(1280, 800), density, QColor("#5F6368"));
  c.p.fillRect(QRectF(0, 0, 1280, 40), QColor("#323639"));
  c.p.setPen(QColor("#F1F3F4"));
  c.p.setFont(font("DejaVu Sans", 13));
  c.p.drawText(QRectF(16, 0, 600, 40), Qt::AlignVCenter, QStringLiteral("invoice-2026-1187.pdf"));
  c.p.drawText(QRectF(1000, 0, 264, 40), Qt::AlignVCenter | Qt::AlignRight,
               QStringLiteral("1 / 1    100%"));
  const QRectF page(290, 60, 700, 740);
  c.p.fillRect(page, Qt::white);
  c.p.setPen(QColor("#202124"));
  c.p.setFont(font("DejaVu Serif", 24, true));
  c.p.drawText(QPointF(330, 120), QStringLiteral("INVOICE"));
  c.p.setFont(font("DejaVu Sans", 12));
  const QStringList head{
      "Northwind Supplies Ltd", "14 Mill Lane, Riverside", "VAT GB 284 1173 09",  "",
      "Invoice no. 2026-1187",  "Date: 12 December 2026",  "Due: 11 January 2027"};
  for (int i = 0; i < head.size(); ++i)
    c.p.drawText(QPointF(330, 160 + i * 18), head[i]);
  c.p.fillRect(QRectF(330, 300, 620, 26), QColor("#E8EAED"));
  c.p.setFont(font("DejaVu Sans", 12, true));
  c.p.drawText(QPointF(340, 318), QStringLiteral("Description"));
  c.p.drawText(QPointF(700, 318), QStringLiteral("Qty"));
  c.p.drawText(QPointF(780, 318), QStringLiteral("Unit"));
  c.p.drawText(QPointF(880, 318), QStringLiteral("Amount"));
  c.p.setFont(font("DejaVu Sans", 12));
  // The loop reads four cells unconditionally, so a row needs three bar characters. The amounts
  // are plain text that has to add up by hand: the six come to 362.86, the subtotal below, and 20%
  // on top gives 435.43.
  const QStringList rows{
      "USB-C cable, braided, 2 m|4|9.99|39.96", "Laptop stand, aluminium|2|34.50|69.00",
      "Desk lamp with dimmer|3|27.00|81.00",    "Notebook, dotted, A5|12|3.95|47.40",
      "Monitor arm, single|1|89.00|89.00",      "Cable tray, 80 cm|2|18.25|36.50"};
  for (int i = 0; i < rows.size(); ++i) {
    const QStringList cells = rows[i].split(QLatin1Char('|'));
    const double y = 348 + i * 24;
    c.p.drawText(QPointF(340, y), cells[0]);
    c.p.drawText(QPointF(700, y), cells[1]);
    c.p.drawText(QPointF(780, y), cells[2]);
    c.p.drawText(QPointF(880, y), cells[3]);
  }
  c.p.setPen(QColor("#DADCE0"));
  c.p.drawLine(QPointF(330, 500), QPointF(950, 500));
  c.p.setPen(QColor("#202124"));
  c.p.drawText(QPointF(700, 526), QStringLiteral("Subtotal"));
  c.p.drawText(QPointF(880, 526), QStringLiteral("362.86"));
  c.p.drawText(QPointF(700, 550), QStringLiteral("VAT 20%"));
  c.p.drawText(QPointF(880, 550), QStringLiteral("72.57"));
  c.p.setFont(font("DejaVu Sans", 13, true));
  c.p.drawText(QPointF(700, 580), QStringLiteral("Total due"));
  // Drawn as given and not computed from the rows. 435.43 agrees with them, and another string
  // changes nothing else on the page.
  c.p.drawText(QPointF(880, 580), total);
  c.p.setFont(font("DejaVu Sans", 11));
  c.p.setPen(QColor("#5F6368"));
  c.p.drawText(QPointF(330, 660),
               QStringLiteral("Pay by bank transfer to GB29 NWBK 6016 1331 9268 19"));
  c.p.drawText(QPointF(330, 678), QStringLiteral("Thank you for your order."));
  return c.take();
}

// An analytics dashboard of four figure cards and a chart; `figures` are the cards' values.
inline QImage dashboardScreen(const QStringList &figures, bool dark = false, double density = 1.0) {
  using namespace lookalike;
  const QColor background = dark ? QColor("#111827") : QColor("#F3F4F6");
  const QColor card = dark ? QColor("#1F2937") : QColor("#FFFFFF");
  const QColor ink = dark ? QColor("#F9FAFB") : QColor("#111827");
  const QColor muted = dark ? QColor("#9CA3AF") : QColor("#6B7280");
  Canvas c(QSize(1280, 800), density, background);
  c.p.fillRect(QRectF(0, 0, 220, 800), dark ? QColor("#0B1220") : QColor("#1E293B"));
  c.p.setFont(font("DejaVu Sans", 13));
  c.p.setPen(QColor("#CBD5E1"));
  const QStringList menu{"Overview", "Sales", "Customers", "Products", "Reports", "Settings"};
  for (int i = 0; i < menu.size(); ++i)
    c.p.drawText(QPointF(28, 80 + i * 36), menu[i]);
  c.p.setPen(ink);
  c.p.setFont(font("DejaVu Sans", 20, true));
  c.p.drawText(QPointF(250, 56), QStringLiteral("Sales overview — December"));
  const QStringList titles{"Revenue", "Orders", "Conversion", "Refunds"};
  for (int i = 0; i < 4; ++i) {
    const QRectF box(250 + i * 252, 84, 236, 120);
    // No outline on the card. The pen must be set again before the text, since drawText() draws
    // nothing with NoPen.
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(card);
    c.p.drawRoundedRect(box, 10, 10);
    c.p.setPen(muted);
    c.p.setFont(font("DejaVu Sans", 13));
    c.p.drawText(box.topLeft() + QPointF(18, 32), titles[i]);
    c.p.setPen(ink);
    c.p.setFont(font("DejaVu Sans", 26, true));
    // value() yields an empty string past the end of the list, so fewer than four figures leave
    // blank cards; extra ones are ignored.
    c.p.drawText(box.topLeft() + QPointF(18, 80), figures.value(i));
    c.p.setPen(QColor("#10B981"));
    c.p.setFont(font("DejaVu Sans", 12));
    c.p.drawText(box.topLeft() + QPointF(18, 104), QStringLiteral("+4.1% vs November"));
  }
  const QRectF chart(250, 230, 1000, 540);
  c.p.setPen(Qt::NoPen);
  c.p.setBrush(card);
  c.p.drawRoundedRect(chart, 10, 10);
  c.p.setPen(QPen(muted, 1));
  for (int i = 0; i < 5; ++i)
    c.p.drawLine(QPointF(300, 300 + i * 100), QPointF(1220, 300 + i * 100));
  c.p.setPen(QPen(QColor("#6366F1"), 3));
  QPointF last(300, 640);
  for (int i = 1; i <= 30; ++i) {
    // The sine keeps the bracket between 0.05 and 0.95, so y stays from 412 to 628, inside the
    // grid. With i = 1, sin(0.7) is 0.644, the bracket 0.79 and y about 450. Each third point
    // swings 0.6 times as far. The figures play no part, so changing one leaves the chart as it
    // was.
    const QPointF next(300 + i * 30.6,
                       640 - 240 * (0.5 + 0.45 * std::sin(i * 0.7) * (i % 3 ? 1 : 0.6)));
    c.p.drawLine(last, next);
    last = next;
  }
  return c.take();
}

// A chat window of `messages` (text; "> " at the start for the other person's).
inline QImage chatScreen(const QStringList &messages, bool dark = false, double density = 1.0) {
  using namespace lookalike;
  Canvas c(QSize(1280, 800), density, dark ? QColor("#1A1D21") : QColor("#FFFFFF"));
  c.p.fillRect(QRectF(0, 0, 260, 800), dark ? QColor("#19171D") : QColor("#3F0E40"));
  c.p.setFont(font("DejaVu Sans", 14));
  c.p.setPen(QColor("#E0DCE3"));
  const QStringList channels{"# general", "# release", "# design", "Dana Whitfield", "Sam Ortega"};
  for (int i = 0; i < channels.size(); ++i)
    c.p.drawText(QPointF(24, 80 + i * 32), channels[i]);
  c.p.fillRect(QRectF(260, 0, 1020, 56), dark ? QColor("#222529") : QColor("#F8F8F8"));
  c.p.setPen(dark ? QColor("#D1D2D3") : QColor("#1D1C1D"));
  c.p.setFont(font("DejaVu Sans", 16, true));
  c.p.drawText(QPointF(284, 36), QStringLiteral("Dana Whitfield"));
  // Top of the next bubble. Bubbles are 40 high with 14 between them; the twelfth ends at 90 + 11
  // * 54 + 40 = 724, just above the input box at 730, and a thirteenth would run into it.
  double y = 90;
  for (const QString &message : messages) {
    const bool theirs = message.startsWith(QLatin1String("> "));
    const QString text = theirs ? message.mid(2) : message;
    c.p.setFont(font("DejaVu Sans", 14));
    // The width is estimated from the character count, not measured: 40 characters give 30 + 8.2 *
    // 40 = 358. From 65 characters on the cap of 560 applies, and the text isn't wrapped.
    const double width = std::min(560.0, 30.0 + 8.2 * text.size());
    const QRectF bubble(theirs ? 290 : 1250 - width, y, width, 40);
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(theirs ? (dark ? QColor("#2B2F36") : QColor("#ECECEC")) : QColor("#1164A3"));
    c.p.drawRoundedRect(bubble, 14, 14);
    c.p.setPen(theirs ? (dark ? QColor("#E8E8E8") : QColor("#1D1C1D")) : QColor("#FFFFFF"));
    c.p.drawText(bubble.adjusted(15, 0, -10, 0), Qt::AlignVCenter, text);
    y += 54;
  }
  c.p.setPen(QPen(dark ? QColor("#565856") : QColor("#BBBBBB"), 1));
  // Without this the box would be filled with the colour of the last bubble.
  c.p.setBrush(Qt::NoBrush);
  c.p.drawRoundedRect(QRectF(284, 730, 970, 50), 8, 8);
  c.p.setPen(dark ? QColor("#9A9B9C") : QColor("#9A9A9A"));
  c.p.drawText(QPointF(300, 760), QStringLiteral("Message Dana Whitfield"));
  return c.take();
}

// Built on the first call and shared by later ones as a const reference; a caller that needs
// another message copies the list first. Its nine messages leave room for three more in
// chatScreen().
inline const QStringList &chatMessages() {
  static const QStringList messages{
      "> Morning! Did the build go out last night?",
      "It did, 4.2.1 is on the release page",
      "> Great. The harbour office asked about the schedule",
      "The ferry leaves at 07:40 on Thursday",
      "> Can you send the cargo list before noon?",
      "Sure, it is in the shared folder already",
      "> Thanks. And the invoice from Northwind?",
      "Paid this morning, receipt attached",
      "> Perfect, see you on Thursday",
  };
  return messages;
}

// A code editor, dark or light, with `line` as line 14.
inline QImage editorScreen(const QString &line, bool dark = true, double density = 1.0) {
  using namespace lookalike;
  Canvas c(QSize(1280, 800), density, dark ? QColor("#1E1E1E") : QColor("#FFFFFF"));
  c.p.fillRect(QRectF(0, 0, 48, 800), dark ? QColor("#333333") : QColor("#2C2C2C"));
  c.p.fillRect(QRectF(48, 0, 240, 800), dark ? QColor("#252526") : QColor("#F3F3F3"));
  c.p.fillRect(QRectF(288, 0, 992, 35), dark ? QColor("#2D2D2D") : QColor("#ECECEC"));
  c.p.setFont(font("DejaVu Sans", 13));
  c.p.setPen(dark ? QColor("#CCCCCC") : QColor("#3B3B3B"));
  const QStringList files{"CMakeLists.txt", "src/",        "  Buffer.cpp", "  Buffer.h",
                          "  Channel.cpp",  "  Channel.h", "tests/",       "  BufferTest.cpp"};
  for (int i = 0; i < files.size(); ++i)
    c.p.drawText(QPointF(64, 60 + i * 22), files[i]);
  c.p.drawText(QPointF(304, 23), QStringLiteral("Buffer.cpp"));
  // `line` has to stay the fourteenth entry, after thirteen fixed ones, to be drawn beside number
  // 14. Its leading spaces are drawn as given, so the caller supplies the indentation.
  QStringList code{"#include \"Buffer.h\"",
                   "",
                   "#include <algorithm>",
                   "#include <cstring>",
                   "",
                   "namespace quay {",
                   "",
                   "Buffer::Buffer(std::size_t capacity) : data_(capacity) {}",
                   "",
                   "std::size_t Buffer::write(const char *bytes, std::size_t size) {",
                   "  const std::size_t room = data_.size() - end_;",
                   "  const std::size_t count = std::min(room, size);",
                   "  std::memcpy(data_.data() + end_, bytes, count);",
                   line,
                   "  return count;",
                   "}",
                   "",
                   "std::size_t Buffer::read(char *bytes, std::size_t size) {",
                   "  const std::size_t count = std::min(end_ - begin_, size);",
                   "  std::memcpy(bytes, data_.data() + begin_, count);",
                   "  begin_ += count;",
                   "  return count;",
                   "}",
                   "",
                   "} // namespace quay"};
  c.p.setFont(font("DejaVu Sans Mono", 14));
  for (int i = 0; i < code.size(); ++i) {
    c.p.setPen(dark ? QColor("#858585") : QColor("#237893"));
    c.p.drawText(QRectF(288, 44 + i * 21, 40, 21), Qt::AlignRight | Qt::AlignVCenter,
                 QString::number(i + 1));
    c.p.setPen(dark ? QColor("#D4D4D4") : QColor("#1F1F1F"));
    c.p.drawText(QRectF(344, 44 + i * 21, 930, 21), Qt::AlignLeft | Qt::AlignVCenter, code[i]);
  }
  return c.take();
}

inline QImage flatColourScreen(QColor colour, double density = 1.0) {
  QImage image(QSize(int(1280 * density), int(800 * density)), QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// name points at a string literal in the list below and isn't owned. Both images of a pair have
// equal size, because lookAlikePairs() gives them the same density.
struct LookAlikePair {
  const char *name;
  QImage first;
  QImage second;
};

// Every pair shows another capture: a line, a word, a digit, a message or the colour differs.
inline QList<LookAlikePair> lookAlikePairs() {
  // Draws all 32 images on each call and keeps them in the list: 28 of 4,096,000 bytes and four
  // high-density ones of 16,384,000, about 180 MB together. Call it once and hold the result
  // rather than calling it in a loop.
  const QStringList figures{"$48,210", "1,284", "3.42%", "$1,030"};
  QStringList oneFigure = figures;
  oneFigure[2] = QStringLiteral("3.47%");
  // A copy, so the shared list behind chatMessages() keeps its nine entries. The tenth message
  // lands in the empty space below them, at y = 576.
  QStringList more = chatMessages();
  more << QStringLiteral("> One more thing: bring the forms");
  const QString passed = QStringLiteral("100% tests passed, 0 tests failed out of 12   PASSED");
  const QString failed = QStringLiteral("100% tests passed, 0 tests failed out of 12   FAILED");
  // Brightness alone hardly separates some of these: the red weighs 0.299 * 211 + 0.587 * 47 +
  // 0.114 * 47 = 96 against 94 for its grey.
  return {
      {"terminal PASSED / FAILED", terminalScreen(passed), terminalScreen(failed)},
      {"light terminal PASSED / FAILED", terminalScreen(passed, false),
       terminalScreen(failed, false)},
      {"terminal, one test more",
       terminalScreen(QStringLiteral("100% tests passed, 0 tests failed out of 12")),
       terminalScreen(QStringLiteral("100% tests passed, 0 tests failed out of 13"))},
      {"high-density terminal PASSED / FAILED", terminalScreen(passed, true, 2.0, 2),
       terminalScreen(failed, true, 2.0, 2)},
      {"invoice total, one digit", invoiceScreen(QStringLiteral("435.43")),
       invoiceScreen(QStringLiteral("435.48"))},
      {"high-density invoice total, one digit", invoiceScreen(QStringLiteral("1,207.43"), 2.0),
       invoiceScreen(QStringLiteral("1,207.48"), 2.0)},
      {"dashboard, one figure", dashboardScreen(figures), dashboardScreen(oneFigure)},
      {"dark dashboard, one figure", dashboardScreen(figures, true),
       dashboardScreen(oneFigure, true)},
      {"chat, one more message", chatScreen(chatMessages()), chatScreen(more)},
      {"dark chat, one more message", chatScreen(chatMessages(), true), chatScreen(more, true)},
      {"dark editor, one character", editorScreen(QStringLiteral("  end_ += count;")),
       editorScreen(QStringLiteral("  end_ -= count;"))},
      {"light editor, one line", editorScreen(QStringLiteral("  end_ += count;"), false),
       editorScreen(QStringLiteral("  end_ += size;"), false)},
      {"white / #F4F4F4", flatColourScreen(QColor("#FFFFFF")), flatColourScreen(QColor("#F4F4F4"))},
      {"red / grey", flatColourScreen(QColor("#D32F2F")), flatColourScreen(QColor("#5E5E5E"))},
      {"dark greys #1E1E1E / #252526", flatColourScreen(QColor("#1E1E1E")),
       flatColourScreen(QColor("#252526"))},
      {"black / #0A0A0A", flatColourScreen(QColor("#000000")), flatColourScreen(QColor("#0A0A0A"))},
  };
}

// The capture encoded as `format` and decoded again, as a file saved that way reads back.
inline QImage reencoded(const QImage &image, const char *format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A quality of -1 means the format's own default; otherwise it runs from 0 to 100. If the format
  // can't be written, the bytes stay empty and the function ends up returning a null image.
  image.save(&buffer, format, quality);
  QImage decoded;
  decoded.loadFromData(bytes, format);
  // Decoders choose their own pixel format, so the result is brought back to that of the drawn
  // screens for comparing pixel by pixel.
  return decoded.convertToFormat(QImage::Format_RGB32);
}

// make does the change of geometry; the encoding is described by the two fields after it and isn't
// applied by make itself. The list below fills the fields in order, so new ones belong at the end.
struct TrueCopy {
  const char *name;
  std::function<QImage(const QImage &)> make;
  const char *format = "PNG"; // how the copy is saved
  int quality = -1;
};

// The copies of one capture that a user ends up with.
inline QList<TrueCopy> trueCopies() {
  // Ignoring the aspect ratio gives exactly the size asked for: 1280 x 800 made a pixel narrower
  // becomes 1279 x 800, where keeping the ratio would give 1279 x 799.
  auto smooth = [](const QImage &image, QSize size) {
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  };
  // The lambdas that use `smooth` capture it by value, because they live on in the returned list
  // after this function has ended. Three crops turn 1280 x 800 into 1278 x 798 and differ in where
  // they start: (0, 0), (2, 2) and (1, 1).
  return {
      {"re-saved as PNG", [](const QImage &image) { return image; }},
      {"JPEG quality 85", [](const QImage &image) { return image; }, "JPEG", 85},
      {"a pixel smaller",
       [=](const QImage &image) { return smooth(image, image.size() - QSize(1, 1)); }},
      {"a pixel narrower, JPEG 85",
       [=](const QImage &image) { return smooth(image, image.size() - QSize(1, 0)); }, "JPEG", 85},
      {"halved", [=](const QImage &image) { return smooth(image, image.size() / 2); }},
      {"2 px cropped at the right and bottom",
       [](const QImage &image) { return image.copy(0, 0, image.width() - 2, image.height() - 2); }},
      {"2 px cropped at the left and top",
       [](const QImage &image) { return image.copy(2, 2, image.width() - 2, image.height() - 2); }},
      {"1 px cropped on every side",
       [](const QImage &image) { return image.copy(1, 1, image.width() - 2, image.height() - 2); }},
      {"2 px cropped at the top, JPEG 85",
       [](const QImage &image) { return image.copy(0, 2, image.width(), image.height() - 2); },
       "JPEG", 85},
  };
}

} // namespace quorvane::test
