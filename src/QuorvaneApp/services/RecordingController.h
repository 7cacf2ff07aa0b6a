#pragma once

#include "QuorvaneApp/services/RecordingEngine.h"
#include "QuorvaneApp/services/RecordingSurfaces.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

// The app's one point of control for screen recording: starts a recording into the visible
// library folder, stops it, reports failures and hands a saved movie to folder watching. Drives
// the options panel, the region picker and the stop pill through its surfaces. Main thread only.
class RecordingController : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
  Q_PROPERTY(QDateTime startedAt READ startedAtTime NOTIFY startedAtChanged)
  Q_PROPERTY(State state READ state NOTIFY stateChanged)

public:
  enum State { Idle, Starting, Recording, Stopping };
  Q_ENUM(State)

  static QString startFailedText() { return tr("The recording couldn't start."); }
  static QString saveFailedText() { return tr("The recording couldn't be saved."); }
  static QString endedText() { return tr("The recording stopped by itself."); }

  struct Options {
    std::unique_ptr<RecordingEngine> engine; // default: the real screen recorder
    std::function<QString()> outputFolder;   // default: the visible library folder
  };

  explicit RecordingController(QObject *parent = nullptr);
  explicit RecordingController(Options options, QObject *parent = nullptr);
  ~RecordingController() override;

  RecordingEngine &engine() { return *engine_; }
  // The windows; until they are set nothing is shown and start failures are only logged.
  void setSurfaces(RecordingSurfaces *surfaces) { surfaces_ = surfaces; }
  RecordingSurfaces *surfaces() const { return surfaces_; }

  bool isRecording() const { return recording_; }
  std::optional<QDateTime> startedAt() const { return startedAt_; }
  QDateTime startedAtTime() const { return startedAt_.value_or(QDateTime()); }
  State state() const { return state_; }

  // Called after a recording was saved into the visible library folder.
  std::function<void()> onRecordingFinished;

  // Gives the recordings that a quit or a kill left under their hidden name in the output
  // folder their final name, so that they are filed like any finished recording. At start.
  void recoverLeftovers();

  // Stops a running recording; otherwise shows the options. Ignored while a start or a stop is
  // under way.
  Q_INVOKABLE void toggle();
  // Ends the running recording; nothing unless one runs and no stop is under way.
  Q_INVOKABLE void stopRecording();
  Q_INVOKABLE void showOptions();
  Q_INVOKABLE void closeOptions();
  // Starts recording the target; ignored unless idle. Returns at once.
  void startRecording(const RecordingEngine::Target &target, bool systemAudio);
  // Hides the options and lets the user draw an area on the display; `picked` runs after the
  // options are shown again, with none for Esc or a display no screen shows.
  void pickRegion(quint32 displayID, RecordingSurfaces::Picked picked);

  // Device pixels per point for the target: its display's, the primary screen's for a window.
  static double pixelScale(const RecordingEngine::Target &target);

signals:
  void isRecordingChanged();
  void startedAtChanged();
  void stateChanged();

private:
  void capture(const RecordingEngine::Target &target, bool systemAudio, const QString &folder);
  void setState(State state);
  void setRecording(bool recording, std::optional<QDateTime> startedAt);
  void finishStop(bool saved);
  void endedByItself(const RecorderError &error, const std::optional<QString> &savedFile);
  QFuture<void> alert(const QString &text, const QString &detail);

  std::unique_ptr<RecordingEngine> engine_;
  std::function<QString()> outputFolder_;
  RecordingSurfaces *surfaces_ = nullptr;
  State state_ = Idle;
  bool recording_ = false;
  std::optional<QDateTime> startedAt_;
};

} // namespace quorvane
