#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvane::ui {

// The fixed gradients, each a list of {color, position} maps; QML reads them as
// Theme.gradients.forest and so on.
class ThemeGradients : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QVariantList forest READ forest CONSTANT)
  Q_PROPERTY(QVariantList sand READ sand CONSTANT)
  Q_PROPERTY(QVariantList frame READ frame CONSTANT)
public:
  using QObject::QObject;
  static QVariantList forest();
  static QVariantList sand();
  static QVariantList frame();
};

} // namespace quorvane::ui
