#pragma once

#include "QuorvaneApp/shared/GridLayoutMath.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// The grid's column arithmetic for the views.
class GridMath : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

public:
  using QObject::QObject;
  Q_INVOKABLE int columnCount(qreal width) const { return GridLayoutMath::columnCount(width); }
  Q_INVOKABLE qreal columnWidth(qreal width, int columns) const {
    return GridLayoutMath::columnWidth(width, columns);
  }
  // The same for a grid with its own column limits.
  Q_INVOKABLE int columnCountWithin(qreal width, qreal minimum) const {
    return GridLayoutMath::columnCount(width, minimum);
  }
  Q_INVOKABLE qreal columnWidthUpTo(qreal width, int columns, qreal maximum) const {
    return GridLayoutMath::columnWidth(width, columns, maximum);
  }
};

} // namespace quorvane
