#pragma once

// Drives a running app's main window for a benchmark from outside the process: commands come
// one a line on standard input, answers go one a line to standard output.
//   click NAME [N]      a left click at the centre of the N-th visible item named NAME (0)
//   dclick NAME [N]     a double click there
//   move NAME [N]       the pointer moves there and rests
//   away                the pointer leaves the window
//   key SEQUENCE        the keys pressed (Alt+Left)
//   expect screen NAME  answers "shown MS" at the first frame that holds a visible item NAME
//                       with a card drawn under it, MS from the last click
//   expect chip         the same for the frame where the chip that is on shows its re-listed
//                       cards (every card drawn is of that chip's source)
//   frames              answers "frames N": frames drawn since the last time it was asked
//   expect gone ID      the same for the first frame that shows no card of the item ID
//   expect selected ID  the same for the first frame where the card of the item ID is selected
//   expect shows PROPERTY TEXT   ... the first frame with a visible item whose PROPERTY is TEXT
//   cardid [N]          answers "cardid ID": the item of the N-th visible card (0)
//   focus NAME [N]      gives the keyboard focus to the N-th visible item named NAME
//   type TEXT           types TEXT (no spaces), a key per turn of the event loop, then Return, into
//                       what has the focus; answers "typed"; its "shown MS" counts from Return
//   stalls start        begins watching how long the main thread keeps input waiting
//   stalls              answers StallMonitor's report since the last one ("stalls MAX ...")
//   menu ID             runs the menu command ID (MenuCommands.trigger); answers "triggered"
//   heap                answers "heap IN_USE FREE MAPPED" in KiB: the allocator's figures
// The input after an "expect" (click, key, type) is the one its "shown MS" counts from.
// Input is synthesised as the platform would deliver it (through Qt's window system
// interface), so the same run works on the X display and offscreen. With
// QUORVANE_PROBE_TRACE set, standard error tells, in ms from the click, when the click's
// handling returned, each frame's check of what it shows (and what the check cost) and each
// swap: where a slow figure's time went.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

#include <malloc.h>
#include <unistd.h>

#include "StallMonitor.h"

namespace quorvane::bench {

class WindowProbe : public QObject {
public:
  explicit WindowProbe(QQuickWindow *window) : QObject(window), window_(window) {
    clock_.start();
    connect(
        window, &QQuickWindow::afterSynchronizing, this,
        [this] {
          // The GUI thread waits while the scene is synchronised: its items can be read.
          if (expecting_ && !met_ && condition_) {
            const qint64 t0 = clock_.nsecsElapsed();
            const bool ok = condition_();
            if (ok)
              met_ = true;
            if (trace_)
              std::fprintf(stderr, "trace sync at %.1f cond %d took %.1f ms\n",
                           (t0 - inputAt_) / 1e6, int(ok), (clock_.nsecsElapsed() - t0) / 1e6);
          }
        },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
          ++frames_;
          if (trace_ && expecting_)
            std::fprintf(stderr, "trace swap at %.1f\n", (clock_.nsecsElapsed() - inputAt_) / 1e6);
          if (expecting_ && met_.load()) {
            expecting_ = false;
            say(QStringLiteral("shown %1")
                    .arg((clock_.nsecsElapsed() - inputAt_) / 1e6, 0, 'f', 1));
          }
        },
        Qt::DirectConnection);
    input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(input_, &QSocketNotifier::activated, this, &WindowProbe::readInput);
  }

  // Watches the main thread from now on (the "stalls" command reports).
  void startStalls() { stalls_ = std::make_unique<StallMonitor>(); }

private:
  static void say(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
  }

  // The n-th visible item named `name`, depth first.
  static QQuickItem *find(QQuickItem *root, const QString &name, int &n) {
    if (!root->isVisible())
      return nullptr;
    if (root->objectName() == name && n-- == 0)
      return root;
    for (QQuickItem *child : root->childItems())
      if (QQuickItem *found = find(child, name, n))
        return found;
    return nullptr;
  }
  QQuickItem *find(const QString &name, int n = 0) const {
    return find(window_->contentItem(), name, n);
  }

  static void cards(QQuickItem *root, QList<QQuickItem *> &out) {
    if (!root->isVisible())
      return;
    if (root->objectName() == QLatin1String("card") && root->width() > 0)
      out << root;
    for (QQuickItem *child : root->childItems())
      cards(child, out);
  }

  // Whether the screen's item is shown with at least one card under it.
  bool screenShown(const QString &name) const {
    QQuickItem *screen = find(name);
    if (!screen)
      return false;
    // The screen's own content: the item named is the chip row or a view inside the screen.
    QQuickItem *scope = screen->parentItem() ? screen->parentItem() : screen;
    QList<QQuickItem *> found;
    cards(scope, found);
    return !found.isEmpty();
  }

  bool chipShown() const {
    QQuickItem *chip = nullptr;
    for (int i = 0; (chip = find(QStringLiteral("chip"), i)); ++i)
      if (chip->property("on").toBool())
        break;
    if (!chip)
      return false;
    const QString name = chip->property("name").toString();
    QList<QQuickItem *> found;
    cards(window_->contentItem(), found);
    if (found.isEmpty())
      return false;
    for (QQuickItem *card : std::as_const(found)) {
      const QVariantMap item = card->parentItem()->property("item").toMap();
      if (item.value(QStringLiteral("sourceAppName")).toString() != name)
        return false;
    }
    return true;
  }

  // Every running animation under `object`, with the items it sits in.
  static void listAnimations(QObject *object, int &n) {
    if (object->inherits("QQuickAbstractAnimation") && object->property("running").toBool()) {
      ++n;
      QString path;
      for (QObject *o = object; o; o = o->parent())
        path += QStringLiteral(" < %1(%2)")
                    .arg(QString::fromLatin1(o->metaObject()->className()), o->objectName());
      say(QStringLiteral("running%1").arg(path));
    }
    for (QObject *child : object->children())
      listAnimations(child, n);
    if (auto *item = qobject_cast<QQuickItem *>(object))
      for (QQuickItem *child : item->childItems())
        if (child->parent() != item)
          listAnimations(child, n);
  }

  void readInput() {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      input_->setEnabled(false);
      return;
    }
    pending_ += QByteArray(buffer, int(n));
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
      const QString line = QString::fromUtf8(pending_.left(end)).trimmed();
      pending_.remove(0, end + 1);
      run(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
  }

  // The item of a card: the card's cell carries its id.
  static QString itemOf(const QQuickItem *card) {
    return card->parentItem() ? card->parentItem()->property("itemId").toString() : QString();
  }

  bool goneShown(const QString &id) const {
    QList<QQuickItem *> found;
    cards(window_->contentItem(), found);
    return std::none_of(found.cbegin(), found.cend(),
                        [&](const QQuickItem *card) { return itemOf(card) == id; });
  }

  bool selectedShown(const QString &id) const {
    QList<QQuickItem *> found;
    cards(window_->contentItem(), found);
    return std::any_of(found.cbegin(), found.cend(), [&](const QQuickItem *card) {
      return itemOf(card) == id && card->parentItem()->property("selected").toBool();
    });
  }

  static bool shows(QQuickItem *root, const char *property, const QString &text) {
    if (!root->isVisible())
      return false;
    if (root->property(property).toString() == text)
      return true;
    const QList<QQuickItem *> children = root->childItems();
    return std::any_of(children.cbegin(), children.cend(),
                       [&](QQuickItem *child) { return shows(child, property, text); });
  }

  // One key per turn of the event loop, as keys from the display come, then Return: the work
  // each key asks for (a frame among it) is not added up into one wait of the main thread.
  // Return makes the change, so its "shown" counts from when it came (was queued): the wait for
  // the main thread before it is handled counts, the letters typed before it do not.
  void typeKeys(const QString &text) {
    if (!window_)
      return;
    if (text.isEmpty()) {
      QTest::keyClick(window_, Qt::Key_Return);
      say(QStringLiteral("typed"));
      return;
    }
    QTest::keyClick(window_, text.front().toLatin1());
    if (text.size() == 1)
      markInput();
    QTimer::singleShot(0, this, [this, rest = text.mid(1)] { typeKeys(rest); });
  }

  // The frame that shows the input's result is looked for from here on.
  void markInput() {
    met_ = false;
    inputAt_ = clock_.nsecsElapsed();
  }

  void run(const QStringList &words) {
    if (words.isEmpty())
      return;
    const QString &command = words[0];
    if (command == QLatin1String("animations")) {
      int n = 0;
      listAnimations(window_->contentItem(), n);
      say(QStringLiteral("animations %1").arg(n));
    } else if (command == QLatin1String("frames")) {
      say(QStringLiteral("frames %1").arg(frames_.exchange(0)));
    } else if (command == QLatin1String("stalls")) {
      if (words.size() >= 2 && words[1] == QLatin1String("start")) {
        startStalls();
        say(QStringLiteral("started"));
      } else {
        say(stalls_ ? stalls_->report() : QStringLiteral("stalls -1 0 0 0"));
      }
    } else if (command == QLatin1String("heap")) {
      const struct mallinfo2 info = mallinfo2();
      say(QStringLiteral("heap %1 %2 %3")
              .arg(qulonglong(info.uordblks / 1024))
              .arg(qulonglong(info.fordblks / 1024))
              .arg(qulonglong(info.hblkhd / 1024)));
    } else if (command == QLatin1String("menu") && words.size() >= 2) {
      QQmlEngine *engine = qmlEngine(window_);
      const int type = qmlTypeId("Quorvane.App", 1, 0, "MenuCommands");
      QObject *commands =
          engine && type >= 0 ? engine->singletonInstance<QObject *>(type) : nullptr;
      if (commands && QMetaObject::invokeMethod(commands, "trigger", Q_ARG(QString, words[1])))
        say(QStringLiteral("triggered"));
      else
        say(QStringLiteral("missing menu"));
    } else if (command == QLatin1String("away")) {
      QTest::mouseMove(window_, QPoint(-10, -10));
      say(QStringLiteral("moved"));
    } else if (command == QLatin1String("key") && words.size() >= 2) {
      markInput();
      QTest::keySequence(window_, QKeySequence(words[1]));
      say(QStringLiteral("pressed"));
    } else if (command == QLatin1String("type") && words.size() >= 2) {
      markInput();
      typeKeys(words[1]);
    } else if (command == QLatin1String("cardid")) {
      QList<QQuickItem *> found;
      cards(window_->contentItem(), found);
      const int n = words.size() >= 2 ? words[1].toInt() : 0;
      say(n < found.size() ? QStringLiteral("cardid %1").arg(itemOf(found[n]))
                           : QStringLiteral("missing card"));
    } else if (command == QLatin1String("expect") && words.size() >= 2) {
      met_ = false;
      if (words[1] == QLatin1String("chip"))
        condition_ = [this] { return chipShown(); };
      else if (words[1] == QLatin1String("gone") && words.size() >= 3)
        condition_ = [this, id = words[2]] { return goneShown(id); };
      else if (words[1] == QLatin1String("selected") && words.size() >= 3)
        condition_ = [this, id = words[2]] { return selectedShown(id); };
      else if (words[1] == QLatin1String("shows") && words.size() >= 4)
        condition_ = [this, property = words[2].toLatin1(), text = words[3]] {
          return shows(window_->contentItem(), property.constData(), text);
        };
      else if (words.size() >= 3)
        condition_ = [this, name = words[2]] { return screenShown(name); };
      expecting_ = true;
      window_->update();
    } else if (words.size() >= 2) {
      QQuickItem *item = find(words[1], words.size() >= 3 ? words[2].toInt() : 0);
      if (!item) {
        say(QStringLiteral("missing %1").arg(words[1]));
        return;
      }
      if (command == QLatin1String("focus")) {
        item->forceActiveFocus();
        say(QStringLiteral("focused"));
        return;
      }
      const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
      if (command == QLatin1String("move")) {
        QTest::mouseMove(window_, at);
        say(QStringLiteral("moved"));
        return;
      }
      markInput();
      if (command == QLatin1String("dclick"))
        QTest::mouseDClick(window_, Qt::LeftButton, Qt::NoModifier, at);
      else
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, at);
      if (trace_)
        std::fprintf(stderr, "trace click handled at %.1f\n",
                     (clock_.nsecsElapsed() - inputAt_) / 1e6);
      say(QStringLiteral("clicked"));
    }
  }

  const bool trace_ = qEnvironmentVariableIsSet("QUORVANE_PROBE_TRACE");
  QQuickWindow *window_;
  QSocketNotifier *input_ = nullptr;
  QByteArray pending_;
  QElapsedTimer clock_;
  std::atomic<qint64> inputAt_{0};
  std::atomic<bool> expecting_{false};
  std::atomic<bool> met_{false};
  std::atomic<int> frames_{0};
  std::function<bool()> condition_;
  std::unique_ptr<StallMonitor> stalls_;
};

} // namespace quorvane::bench
