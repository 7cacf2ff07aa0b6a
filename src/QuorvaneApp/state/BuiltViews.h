#pragma once

#include "QuorvaneApp/state/SidebarItem.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// Which of the app's views this build has. A command or control that would open a view the
// build lacks is disabled and says so (`unavailableHint`), and a stored layout or destination
// that needs one falls back to the full window's Inbox: never an empty window or column. Each
// view flips its flag when it lands.
class BuiltViews : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool sidePanel READ sidePanel CONSTANT)
  Q_PROPERTY(bool settings READ settings CONSTANT)
  Q_PROPERTY(bool viewer READ viewer CONSTANT)
  Q_PROPERTY(bool sharePicker READ sharePicker CONSTANT)
  Q_PROPERTY(bool recording READ recording CONSTANT)
  Q_PROPERTY(bool onboarding READ onboarding CONSTANT)
  Q_PROPERTY(QString unavailableHint READ unavailableHint CONSTANT)

public:
  static constexpr bool hasSidePanel = true;
  static constexpr bool hasSettings = true;
  static constexpr bool hasViewer = true;
  static constexpr bool hasSharePicker = true;
  static constexpr bool hasRecording = true;
  static constexpr bool hasOnboarding = true;
  static inline const QString unavailableText = QStringLiteral("Not available in this version yet");

  using QObject::QObject;

  bool sidePanel() const { return hasSidePanel; }
  bool settings() const { return hasSettings; }
  bool viewer() const { return hasViewer; }
  bool sharePicker() const { return hasSharePicker; }
  bool recording() const { return hasRecording; }
  bool onboarding() const { return hasOnboarding; }
  QString unavailableHint() const { return unavailableText; }

  // Whether the content column has a screen for a rail destination.
  static bool hasDestination(SidebarItem::Kind kind);
  Q_INVOKABLE static bool destination(int kind);
};

} // namespace quorvane
