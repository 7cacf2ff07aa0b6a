#pragma once

#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/BuildInfo.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// The product's name, tagline and version for views that show them verbatim.
class BrandTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString productName READ productName CONSTANT)
  Q_PROPERTY(QString tagline READ tagline CONSTANT)
  Q_PROPERTY(QString version READ version CONSTANT)

public:
  using QObject::QObject;
  QString productName() const { return BrandConfig::productName; }
  QString tagline() const { return BrandConfig::tagline; }
  QString version() const { return BuildInfo::version(); }
};

} // namespace quorvane
