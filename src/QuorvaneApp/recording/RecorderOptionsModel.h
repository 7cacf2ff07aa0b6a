#pragma once

#include "QuorvaneApp/services/RecordingEngine.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvane {

class RecordingController;

// The state of the "Record Screen" panel: what to record (a whole screen, a window or a part of
// a screen), the screen, window and area chosen, and system audio. The lists are read again on
// every show of the panel; choices that still exist are kept. Main thread only.
class RecorderOptionsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the recording windows")
  Q_PROPERTY(QString tagline READ tagline CONSTANT)
  Q_PROPERTY(bool available READ available NOTIFY changed)
  Q_PROPERTY(QString unavailableText READ unavailableText NOTIFY changed)
  Q_PROPERTY(bool needsPermission READ needsPermission NOTIFY changed)
  Q_PROPERTY(bool askingPermission READ askingPermission NOTIFY changed)
  Q_PROPERTY(QString permissionProblem READ permissionProblem NOTIFY changed)
  Q_PROPERTY(bool windowsChosenByDesktop READ windowsChosenByDesktop NOTIFY changed)
  Q_PROPERTY(LoadState loadState READ loadState NOTIFY changed)
  Q_PROPERTY(Mode mode READ mode WRITE chooseMode NOTIFY changed)
  Q_PROPERTY(QStringList modeTitles READ modeTitles CONSTANT)
  Q_PROPERTY(QStringList displayNames READ displayNames NOTIFY changed)
  Q_PROPERTY(int displayIndex READ displayIndex WRITE setDisplayIndex NOTIFY changed)
  Q_PROPERTY(bool showsScreenPicker READ showsScreenPicker NOTIFY changed)
  Q_PROPERTY(QStringList windowNames READ windowNames NOTIFY changed)
  Q_PROPERTY(int windowIndex READ windowIndex WRITE setWindowIndex NOTIFY changed)
  Q_PROPERTY(bool hasRecordableWindows READ hasRecordableWindows NOTIFY changed)
  Q_PROPERTY(bool systemAudio READ systemAudio WRITE setSystemAudio NOTIFY changed)
  Q_PROPERTY(bool hasRegion READ hasRegion NOTIFY changed)
  Q_PROPERTY(QString regionText READ regionText NOTIFY changed)
  Q_PROPERTY(QString regionButtonText READ regionButtonText NOTIFY changed)
  Q_PROPERTY(bool readyToStart READ readyToStart NOTIFY changed)
  Q_PROPERTY(QString startHelp READ startHelp NOTIFY changed)

public:
  enum Mode { EntireScreen, SingleWindow, Portion };
  Q_ENUM(Mode)
  enum LoadState { Loading, Loaded, Failed };
  Q_ENUM(LoadState)

  using Content = RecordingEngine::ShareableContent;

  static QString chooseWindowEntry() { return tr("Choose a window\u2026"); }

  RecorderOptionsModel(RecordingController &controller, QObject *parent = nullptr);

  static QString tagline();
  bool available() const { return available_; }
  QString unavailableText() const { return unavailableText_; }
  // The desktop's consent to share the screen is not kept yet (Wayland's portal): the panel
  // asks for it before it offers anything.
  bool needsPermission() const { return available_ && !hasPermission_; }
  bool askingPermission() const { return askingPermission_; }
  // Why the last request for the consent came to nothing ("" while none failed).
  QString permissionProblem() const { return permissionProblem_; }
  // The desktop asks which window when the recording starts: no list to choose from.
  bool windowsChosenByDesktop() const { return content_.windowsChosenByDesktop; }
  LoadState loadState() const { return loadState_; }
  Mode mode() const { return mode_; }
  void chooseMode(Mode mode);
  static QStringList modeTitles();

  QStringList displayNames() const;
  int displayIndex() const;
  void setDisplayIndex(int index);
  bool showsScreenPicker() const { return content_.displays.size() >= 2; }

  // "Choose a window…" first, then the recordable windows.
  QStringList windowNames() const;
  // 0 for "Choose a window…", otherwise 1 + the window's place in recordableWindows().
  int windowIndex() const;
  void setWindowIndex(int index);
  bool hasRecordableWindows() const { return !windows_.isEmpty(); }

  bool systemAudio() const { return systemAudio_; }
  void setSystemAudio(bool on);

  bool hasRegion() const { return pickedRegion_.has_value(); }
  std::optional<QRectF> pickedRegion() const { return pickedRegion_; }
  QString regionText() const;
  QString regionButtonText() const;
  bool readyToStart() const;
  QString startHelp() const;

  // Reads the availability and the screens and windows again.
  Q_INVOKABLE void reload();
  // Asks the desktop for its consent (its own dialog), then lists what can be recorded.
  Q_INVOKABLE void requestPermission();
  // Lets the user draw the area on the chosen screen.
  Q_INVOKABLE void chooseRegion();
  // Starts recording what is chosen; nothing when it is incomplete.
  Q_INVOKABLE void start();

  // The windows worth offering, front-most first: normal windows with a title, at least
  // 200 × 120, not this app's. The list given is back to front, as the engine reports it.
  static QList<ScreenRecorder::Window> recordableWindows(const QList<ScreenRecorder::Window> &all);
  static QString windowName(const ScreenRecorder::Window &window);
  static QString displayName(const ScreenRecorder::Display &display);

signals:
  void changed();

private:
  void apply(const Content &content);
  std::optional<ScreenRecorder::Display> selectedDisplay() const;
  std::optional<ScreenRecorder::Window> selectedWindow() const;

  RecordingController &controller_;
  quint64 generation_ = 0;
  bool available_ = true;
  QString unavailableText_;
  bool hasPermission_ = true;
  bool askingPermission_ = false;
  QString permissionProblem_;
  LoadState loadState_ = Loading;
  Content content_;
  QList<ScreenRecorder::Window> windows_; // recordable, front-most first
  Mode mode_ = EntireScreen;
  std::optional<quint32> selectedDisplayID_;
  std::optional<quint32> selectedWindowID_;
  bool systemAudio_ = true;
  std::optional<QRectF> pickedRegion_;
};

} // namespace quorvane
