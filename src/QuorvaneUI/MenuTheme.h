#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvane::ui {

// The fixed colours of the dark menus (the tray popover and the recording options): built from
// the brand colours, the same in light and dark appearance.
class MenuTheme : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QColor surfaceTop READ surfaceTopColor CONSTANT)
  Q_PROPERTY(QColor surfaceBottom READ surfaceBottomColor CONSTANT)
  Q_PROPERTY(QColor accent READ accentColor CONSTANT)
  Q_PROPERTY(QColor primary READ primaryColor CONSTANT)
  Q_PROPERTY(QColor muted READ mutedColor CONSTANT)
  Q_PROPERTY(QColor hairline READ hairlineColor CONSTANT)

public:
  using QObject::QObject;

  // The surface is a vertical gradient from surfaceTop at the top edge to surfaceBottom.
  static QColor surfaceTop();
  static QColor surfaceBottom();
  static QColor accent();
  static QColor primary();
  static QColor muted();
  static QColor hairline();

  QColor surfaceTopColor() const { return surfaceTop(); }
  QColor surfaceBottomColor() const { return surfaceBottom(); }
  QColor accentColor() const { return accent(); }
  QColor primaryColor() const { return primary(); }
  QColor mutedColor() const { return muted(); }
  QColor hairlineColor() const { return hairline(); }
};

} // namespace quorvane::ui
