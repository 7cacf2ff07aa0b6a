#include "ControlColors.h"

#include "ColorHex.h"
#include "Theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

namespace quorvane::ui {

namespace ControlColors {

namespace {

struct RoleName {
  QPalette::ColorRole role;
  const char *name;
};

// The colour roles as the Qt Quick palette names them.
const QList<RoleName> &roleNames() {
  static const QList<RoleName> names{
      {QPalette::AlternateBase, "alternateBase"},
      {QPalette::Base, "base"},
      {QPalette::BrightText, "brightText"},
      {QPalette::Button, "button"},
      {QPalette::ButtonText, "buttonText"},
      {QPalette::Dark, "dark"},
      {QPalette::Highlight, "highlight"},
      {QPalette::HighlightedText, "highlightedText"},
      {QPalette::Light, "light"},
      {QPalette::Link, "link"},
      {QPalette::LinkVisited, "linkVisited"},
      {QPalette::Mid, "mid"},
      {QPalette::Midlight, "midlight"},
      {QPalette::Shadow, "shadow"},
      {QPalette::Text, "text"},
      {QPalette::ToolTipBase, "toolTipBase"},
      {QPalette::ToolTipText, "toolTipText"},
      {QPalette::Window, "window"},
      {QPalette::WindowText, "windowText"},
      {QPalette::PlaceholderText, "placeholderText"},
  };
  return names;
}

} // namespace

QPalette palette(bool dark) {
  const auto token = [dark](ThemeToken t) { return ThemePalette::resolve(t, dark); };
  const QColor background = token(ThemeToken::background);
  const QColor surface = token(ThemeToken::surfaceSecondary);
  const QColor card = token(ThemeToken::card);
  const QColor text = token(ThemeToken::textPrimary);
  const QColor secondary = token(ThemeToken::textSecondary);
  const QColor separator = token(ThemeToken::separator);
  const QColor accent = token(ThemeToken::accent);

  QPalette p;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Window, background);
    p.setColor(group, QPalette::WindowText, text);
    p.setColor(group, QPalette::Base, card);
    p.setColor(group, QPalette::AlternateBase, surface);
    p.setColor(group, QPalette::Text, text);
    p.setColor(group, QPalette::PlaceholderText, secondary);
    // A face that stands apart from the window and from the cards buttons sit on.
    p.setColor(group, QPalette::Button, dark ? separator : surface);
    p.setColor(group, QPalette::ButtonText, text);
    p.setColor(group, QPalette::BrightText, token(ThemeToken::destructive));
    p.setColor(group, QPalette::Highlight, accent);
    p.setColor(group, QPalette::HighlightedText, dark ? background : card);
    p.setColor(group, QPalette::Link, accent);
    p.setColor(group, QPalette::LinkVisited, token(ThemeToken::accentSoft));
    p.setColor(group, QPalette::ToolTipBase, card);
    p.setColor(group, QPalette::ToolTipText, text);
    // The bevels and outlines the controls draw around themselves.
    p.setColor(group, QPalette::Light, dark ? card.lighter(125) : card);
    p.setColor(group, QPalette::Midlight, dark ? card.lighter(110) : surface);
    p.setColor(group, QPalette::Mid, separator);
    p.setColor(group, QPalette::Dark, dark ? separator.lighter(130) : separator.darker(125));
    p.setColor(group, QPalette::Shadow, withOpacity(QColor(Qt::black), dark ? 0.5 : 0.2));
  }
  // Disabled controls read as disabled: their text fades, their face stays.
  const QColor faded = withOpacity(secondary, 0.6);
  for (QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
    p.setColor(QPalette::Disabled, role, faded);
  p.setColor(QPalette::Disabled, QPalette::Highlight, token(ThemeToken::accentSoft));
  return p;
}

void apply(QObject *owner, const QPalette &palette) {
  if (!owner)
    return;
  auto *target = owner->property("palette").value<QObject *>();
  if (!target)
    return;
  const QList<std::pair<const char *, QPalette::ColorGroup>> groups{
      {"active", QPalette::Active},
      {"inactive", QPalette::Inactive},
      {"disabled", QPalette::Disabled}};
  for (const auto &[groupName, group] : groups) {
    auto *colors = target->property(groupName).value<QObject *>();
    if (!colors)
      continue;
    for (const RoleName &role : roleNames())
      colors->setProperty(role.name, palette.color(group, role.role));
  }
}

} // namespace ControlColors

ControlColorsFollower::ControlColorsFollower(Theme *theme) : QObject(theme), theme_(theme) {
  connect(theme, &Theme::appearanceChanged, this, &ControlColorsFollower::applyAll);
  if (auto *app = QCoreApplication::instance())
    app->installEventFilter(this);
  if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    for (QWindow *window : QGuiApplication::topLevelWindows())
      if (qobject_cast<QQuickWindow *>(window))
        follow(window);
}

bool ControlColorsFollower::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Show && qobject_cast<QQuickWindow *>(watched))
    follow(watched);
  return QObject::eventFilter(watched, event);
}

namespace {
// The window's palette, and its content item's, which every item of the window (the overlay
// with its popups included) inherits, also in windows made from C++.
void applyToWindow(QObject *window, const QPalette &palette) {
  ControlColors::apply(window, palette);
  if (auto *quick = qobject_cast<QQuickWindow *>(window))
    ControlColors::apply(quick->contentItem(), palette);
}
} // namespace

void ControlColorsFollower::follow(QObject *window) {
  windows_.removeAll(nullptr);
  if (!windows_.contains(window))
    windows_.append(window);
  applyToWindow(window, ControlColors::palette(theme_->dark()));
}

void ControlColorsFollower::applyAll() {
  windows_.removeAll(nullptr);
  const QPalette palette = ControlColors::palette(theme_->dark());
  for (const QPointer<QObject> &window : windows_)
    applyToWindow(window, palette);
}

} // namespace quorvane::ui
