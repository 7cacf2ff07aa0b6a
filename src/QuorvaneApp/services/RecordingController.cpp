#include "QuorvaneApp/services/RecordingController.h"

namespace quorvane {

void RecordingController::toggle() {
  if (recording_)
    emit stopRequested();
  else
    emit optionsRequested();
}

void RecordingController::setRecording(bool recording) {
  if (recording_ == recording)
    return;
  recording_ = recording;
  emit isRecordingChanged();
}

void RecordingController::recordingSaved() {
  if (onRecordingFinished)
    onRecordingFinished();
}

} // namespace quorvane
