#pragma once

#include <QObject>

#include <functional>

namespace quorvane {

// Screen recording as the rest of the app sees it: whether a recording runs, a way to start or
// stop one, and a callback once a recording was saved. The engine and its panels are attached
// to this object by the recording feature.
class RecordingController : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)

public:
  explicit RecordingController(QObject *parent = nullptr) : QObject(parent) {}

  bool isRecording() const { return recording_; }

  // Called on the main thread after a recording was saved into the visible library folder.
  std::function<void()> onRecordingFinished;

  // Stops a running recording; otherwise asks for the recording options.
  Q_INVOKABLE void toggle();

  // For the recording engine: a recording started or stopped, and a stopped one was saved.
  void setRecording(bool recording);
  void recordingSaved();

signals:
  void isRecordingChanged();
  void stopRequested();
  void optionsRequested();

private:
  bool recording_ = false;
};

} // namespace quorvane
