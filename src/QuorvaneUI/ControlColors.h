#pragma once

#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>

namespace quorvane::ui {

class Theme;

// The colours the stock controls draw with (buttons, text fields, spin boxes, menus, the menu
// bar, tooltips), made from the design system's tokens, so no control stays light in dark mode.
namespace ControlColors {

QPalette palette(bool dark);

// Writes the palette into a window's or an item's own palette, which its controls inherit.
void apply(QObject *owner, const QPalette &palette);

} // namespace ControlColors

// Gives every Qt Quick window the theme's control colours when it is shown, and again at each
// change of appearance.
class ControlColorsFollower : public QObject {
  Q_OBJECT

public:
  explicit ControlColorsFollower(Theme *theme);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void follow(QObject *window);
  void applyAll();

  Theme *theme_;
  QList<QPointer<QObject>> windows_;
};

} // namespace quorvane::ui
