#pragma once

#include <QString>
#include <QUrl>

namespace quorvane::AppModule {

// Where the files of the QML module Quorvane.App sit in the resources.
inline const QString resourceRoot = QStringLiteral("qrc:/qt-project.org/imports/Quorvane/App/");

// A file of the module by its path inside src/QuorvaneApp ("app/Main.qml").
inline QUrl file(const QString &path) {
  return QUrl(resourceRoot + path);
}

} // namespace quorvane::AppModule
