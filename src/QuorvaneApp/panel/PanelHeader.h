#pragma once

#include "QuorvaneApp/state/AppWiring.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

class AppModel;

// The docked panel's header: the record button, keep in front, the two dock edges and the
// way back to the full window. Their help texts name the app's own shortcuts.
class PanelHeader : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool recording READ recording NOTIFY stateChanged)
  Q_PROPERTY(QString recordSymbol READ recordSymbol NOTIFY stateChanged)
  Q_PROPERTY(QString recordHelp READ recordHelp NOTIFY stateChanged)
  Q_PROPERTY(bool keepInFront READ keepInFront NOTIFY stateChanged)
  Q_PROPERTY(QString pinSymbol READ pinSymbol NOTIFY stateChanged)
  Q_PROPERTY(QString pinHelp READ pinHelp NOTIFY stateChanged)
  Q_PROPERTY(bool dockedLeft READ dockedLeft NOTIFY stateChanged)
  Q_PROPERTY(bool dockedRight READ dockedRight NOTIFY stateChanged)
  Q_PROPERTY(QString dockLeftHelp READ dockLeftHelp CONSTANT)
  Q_PROPERTY(QString dockRightHelp READ dockRightHelp CONSTANT)
  Q_PROPERTY(QString expandHelp READ expandHelp CONSTANT)

public:
  explicit PanelHeader(QObject *parent = nullptr);

  AppWiring &wiring() { return wiring_; }

  // False without services.
  bool recording() const;
  static QString recordSymbolFor(bool recording);
  static QString recordHelpFor(bool recording);
  QString recordSymbol() const { return recordSymbolFor(recording()); }
  QString recordHelp() const { return recordHelpFor(recording()); }

  bool keepInFront() const;
  static QString pinSymbolFor(bool keepInFront);
  static QString pinHelpFor(bool keepInFront);
  QString pinSymbol() const { return pinSymbolFor(keepInFront()); }
  QString pinHelp() const { return pinHelpFor(keepInFront()); }

  bool dockedLeft() const;
  bool dockedRight() const;
  static QString dockLeftHelp();
  static QString dockRightHelp();
  static QString expandHelp();

  // Stops a running recording, else opens the recording options; nothing without services.
  Q_INVOKABLE void toggleRecording();
  Q_INVOKABLE void toggleKeepInFront();
  // Pressing the current edge frames the window again in place.
  Q_INVOKABLE void dockLeft();
  Q_INVOKABLE void dockRight();
  Q_INVOKABLE void expand();

signals:
  void stateChanged();

private:
  void rewire();

  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
