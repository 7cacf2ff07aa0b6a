#pragma once

// The application's accessibility tree as a screen reader reads it from the outside (a pyatspi
// client on the session's accessibility bus), and what the tests look for in it.

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QRect>
#include <QStringList>

#include <functional>

class QQuickItem;

namespace quorvane::test {

namespace reader {

void walk(const QJsonObject &node, const std::function<void(const QJsonObject &)> &visit);
bool has(const QJsonObject &node, const char *state);
QString role(const QJsonObject &node);
QString name(const QJsonObject &node);
bool isButton(const QJsonObject &node);

// The application's tree once `heard` holds for it, or the last one read when the time is up.
// Qt tells the bus of a change on its own time, and a call can go unanswered while the app is
// busy: a reading that shows the state before, or none, is taken again.
QJsonObject read(const std::function<bool(const QJsonObject &)> &heard, int timeoutMs = 120000);

// The nodes of `tree` with this role (and name, unless empty).
QList<QJsonObject> find(const QJsonObject &tree, const QString &role, const QString &name = {});

// What a screen reader finds wrong anywhere in the tree: a button (or menu item) inside another,
// a button without a name, a slider or spin button whose range is empty or whose value lies
// outside it. One line each.
QStringList faults(const QJsonObject &tree);

// Every text a person sees under `root`: visible, not transparent, not a symbol glyph.
QStringList shownTexts(QQuickItem *root);
// The shown texts that no name, description or field text of the tree carries.
QStringList silentTexts(const QStringList &shown, const QJsonObject &tree);

} // namespace reader

namespace focusmark {

// The contrast ratio of two colours (1 to 21).
double contrast(const QColor &a, const QColor &b);

// How many pixels of `area` changed from `without` to `with` (the same window drawn without and
// with the mark) by a contrast of at least 3:1 against what was there before, leaving out the
// pixels in `ignore`. Rectangles are in the pictures' pixels.
int markedPixels(const QImage &without, const QImage &with, const QRect &area,
                 const QRect &ignore = {});

} // namespace focusmark

} // namespace quorvane::test
