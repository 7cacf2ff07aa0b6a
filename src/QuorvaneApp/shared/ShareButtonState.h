#pragma once

#include "QuorvaneApp/state/AppWiring.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// The share button of the bulk bars: its texts for the current multi-selection, and the share
// picker opened at the button.
class ShareButtonState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(QString helpText READ helpText NOTIFY changed)
  Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY changed)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString accessibleHint READ accessibleHint CONSTANT)

public:
  explicit ShareButtonState(QObject *parent = nullptr);

  AppWiring &wiring() { return wiring_; }

  static QString helpTextFor(int count);
  static QString accessibleValueFor(int count);

  int count() const;
  QString helpText() const { return helpTextFor(count()); }
  QString accessibleValue() const { return accessibleValueFor(count()); }
  QString title() const { return tr("Share"); }
  QString accessibleHint() const { return tr("Opens the share menu"); }

  // Opens the picker for the selection at the button's frame (window content coordinates);
  // nothing without services or a selection.
  Q_INVOKABLE void share(const QRectF &frame);

signals:
  void changed();

private:
  void rewire();

  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
