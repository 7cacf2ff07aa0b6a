/*
 * Fetches this process's own accessibility tree as JSON from a Python client and looks in it for
 * what a screen reader would meet. read() repeats readOnce() until the caller's predicate accepts
 * a tree; the result then goes to find(), faults() or silentTexts(), which share walk() as their
 * traversal. shownTexts() gathers the visible texts from the live Qt Quick items instead, so its
 * list and the tree have to come from the same state of the window. The colour functions stand
 * apart: they count the pixels that differ clearly between two pictures.
 */
#include "ReaderTree.h"

#include "EventLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvane::test {

namespace reader {

// The node comes before its children, in the order of the array. A missing "children" reads as an
// empty array, which ends the recursion; an empty tree is still visited once, as an empty object.
void walk(const QJsonObject &node, const std::function<void(const QJsonObject &)> &visit) {
  visit(node);
  for (const QJsonValue child : node.value("children").toArray())
    walk(child.toObject(), visit);
}

bool has(const QJsonObject &node, const char *state) {
  return node.value("states").toArray().contains(QJsonValue(QString::fromLatin1(state)));
}

QString role(const QJsonObject &node) {
  return node.value("role").toString();
}

QString name(const QJsonObject &node) {
  return node.value("name").toString();
}

// faults() uses this set for the outer control and for what lies inside it, so a role added here
// widens both checks.
bool isButton(const QJsonObject &node) {
  const QString r = role(node);
  return r == "push button" || r == "toggle button" || r == "menu item" || r == "radio button" ||
         r == "check box";
}

namespace {

// A failed run returns an empty object with `error` set. Output that is no JSON object also gives
// an empty one, but leaves `error` as it was.
QJsonObject readOnce(QString &error) {
  QProcess dump;
  // The system's Python: pyatspi is a Debian package of it.
  dump.start(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral(QUORVANE_DUMP_TREE), QString::number(QCoreApplication::applicationPid())});
  // The client calls back into this process: keep its event loop turning meanwhile.
  if (!spinUntil([&] { return dump.state() == QProcess::NotRunning; }, 90000)) {
    error = QStringLiteral("the client did not finish");
    dump.kill();
    // kill() does not wait for the end, and a QProcess should not be destroyed while its process
    // still runs.
    dump.waitForFinished();
    return {};
  }
  if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
    error = QString::fromLocal8Bit(dump.readAllStandardError());
    return {};
  }
  return QJsonDocument::fromJson(dump.readAllStandardOutput()).object();
}

// Letters and digits only, in lower case: "Add tag…" is heard in a field named "Add tag", an
// upper-cased label in its name as written.
QString plain(const QString &text) {
  // "…" alone becomes an empty string. Callers must drop that, since every string contains the
  // empty one.
  QString out;
  for (const QChar c : text)
    if (c.isLetterOrNumber())
      out += c.toLower();
  return out;
}

} // namespace

// Reads at least once, even with a timeout of 0. The time is checked only between readings, so one
// begun just before the limit still runs to its end.
QJsonObject read(const std::function<bool(const QJsonObject &)> &heard, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  QJsonObject tree;
  QString error;
  int readings = 0;
  do {
    // Only the last reading's error counts: a failure followed by a good reading is forgotten.
    error.clear();
    tree = readOnce(error);
    ++readings;
    if (!tree.isEmpty() && heard(tree))
      break;
  } while (timer.elapsed() < timeoutMs);
  if (readings > 1)
    std::fprintf(stderr, "the tree read %d times\n", readings);
  // A tree that was read but never satisfied `heard` passes here, so the caller has to check what
  // it gets back.
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  return tree;
}

QList<QJsonObject> find(const QJsonObject &tree, const QString &wantedRole,
                        const QString &wantedName) {
  QList<QJsonObject> found;
  walk(tree, [&](const QJsonObject &node) {
    if (role(node) == wantedRole && (wantedName.isEmpty() || name(node) == wantedName))
      found << node;
  });
  return found;
}

QStringList faults(const QJsonObject &tree) {
  QStringList found;
  walk(tree, [&](const QJsonObject &node) {
    const QString r = role(node), n = name(node);
    if (isButton(node)) {
      // Menu items are exempt from the name check only; the nesting check below covers them too.
      if (n.isEmpty() && r != "menu item")
        found << QStringLiteral("a %1 without a name").arg(r);
      // A submenu hangs below its entry: a menu of its own, not part of the entry.
      const std::function<void(const QJsonObject &)> inside = [&](const QJsonObject &parent) {
        for (const QJsonValue value : parent.value("children").toArray()) {
          const QJsonObject inner = value.toObject();
          if (role(inner) == "menu" || role(inner) == "popup menu")
            continue;
          // The search goes on below a button it has found, and walk() later starts again from
          // that one. With A holding B and B holding C, the lines are B in A, C in A and C in B.
          if (isButton(inner))
            found
                << QStringLiteral("%1 \"%2\" inside %3 \"%4\"").arg(role(inner), name(inner), r, n);
          inside(inner);
        }
      };
      inside(node);
    }
    if (r == "slider" || r == "spin button") {
      // The order is minimum, current, maximum. [0, 50, 100] passes; [0, 0, 0] is reported because
      // its range is empty, [0, 120, 100] because 120 lies above it.
      const QJsonArray value = node.value("value").toArray();
      if (value.size() != 3)
        found << QStringLiteral("%1 \"%2\" has no value").arg(r, n);
      else if (!(value[2].toDouble() > value[0].toDouble()) ||
               value[1].toDouble() < value[0].toDouble() ||
               value[1].toDouble() > value[2].toDouble())
        found << QStringLiteral("%1 \"%2\" reads %3 in %4 to %5")
                     .arg(r, n)
                     .arg(value[1].toDouble())
                     .arg(value[0].toDouble())
                     .arg(value[2].toDouble());
    }
  });
  return found;
}

QStringList shownTexts(QQuickItem *root) {
  QStringList shown;
  const std::function<void(QQuickItem *, qreal)> visit = [&](QQuickItem *item, qreal opacity) {
    // Opacity multiplies down the tree: 0.2 inside 0.2 is 0.04, below the limit, though neither
    // item is that faint alone.
    opacity *= item->opacity();
    if (!item->isVisible() || opacity < 0.05 || item->width() <= 0 || item->height() <= 0)
      return;
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) {
      const QString text = item->property("text").toString().trimmed();
      // A symbol is a glyph of the icon font, in the private use area.
      const bool symbol = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_PrivateUse || c.isSpace();
      });
      // A text of punctuation alone is left out, as silentTexts() would have nothing to listen
      // for.
      if (!text.isEmpty() && !symbol && !plain(text).isEmpty())
        shown << text;
    }
    for (QQuickItem *child : item->childItems())
      visit(child, opacity);
  };
  // isVisible() already takes the ancestors into account, opacity() does not, so theirs is
  // multiplied in first.
  qreal opacity = 1;
  for (QQuickItem *above = root->parentItem(); above; above = above->parentItem())
    opacity *= above->opacity();
  visit(root, opacity);
  return shown;
}

QStringList silentTexts(const QStringList &shown, const QJsonObject &tree) {
  QStringList heard;
  walk(tree, [&](const QJsonObject &node) {
    for (const char *key : {"name", "description", "text"}) {
      const QString said = plain(node.value(QLatin1String(key)).toString());
      if (!said.isEmpty())
        heard << said;
    }
  });
  QStringList silent;
  for (const QString &text : shown) {
    // The match runs one way: "Add tag…" is found in a longer name such as "Add tag to item", but
    // a name of just "Add" does not cover it.
    const QString wanted = plain(text);
    if (std::none_of(heard.begin(), heard.end(),
                     [&](const QString &said) { return said.contains(wanted); }))
      silent << text;
  }
  return silent;
}

} // namespace reader

namespace focusmark {

namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white, the three weights adding
// up to 1. Alpha is ignored.
double luminance(const QColor &colour) {
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
}

} // namespace

// Black and white give 1.05 / 0.05 = 21, equal colours 1. The order of the arguments does not
// matter.
double contrast(const QColor &a, const QColor &b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int markedPixels(const QImage &without, const QImage &with, const QRect &area,
                 const QRect &ignore) {
  // Keeps pixelColor() within both pictures. Without an overlap the rectangle is empty and the
  // loops do not run.
  const QRect bounds = area.intersected(without.rect()).intersected(with.rect());
  int marked = 0;
  for (int y = bounds.top(); y <= bounds.bottom(); ++y)
    for (int x = bounds.left(); x <= bounds.right(); ++x) {
      if (ignore.contains(x, y))
        continue;
      const QColor before = without.pixelColor(x, y), after = with.pixelColor(x, y);
      // White turning to #808080 has a contrast of about 3.9 and counts; white turning to #C0C0C0,
      // about 1.8, does not.
      if (before != after && contrast(before, after) >= 3.0)
        ++marked;
    }
  return marked;
}

} // namespace focusmark

} // namespace quorvane::test
