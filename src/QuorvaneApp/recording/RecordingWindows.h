#pragma once

#include "QuorvaneApp/recording/RecorderOptionsModel.h"
#include "QuorvaneApp/recording/RegionPicker.h"
#include "QuorvaneApp/recording/StopPillModel.h"
#include "QuorvaneApp/services/RecordingSurfaces.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <chrono>

class QQmlEngine;

namespace quorvane {

class RecordingController;

// The recording windows as QML windows: the "Record Screen" panel (hidden on close and kept),
// the region picker over one screen and the stop pill at the top right of the primary screen.
class RecordingWindows : public QObject, public RecordingSurfaces {
  Q_OBJECT

public:
  static constexpr int pillRightInset = 18;
  static constexpr int pillTopInset = 8;
  // Time for the hidden options panel to leave the screen before the picker's still is taken.
  static constexpr std::chrono::milliseconds pickerGrabDelay{150};

  RecordingWindows(RecordingController &controller, QQmlEngine &engine, QObject *parent = nullptr);
  ~RecordingWindows() override;

  void showOptions() override;
  void hideOptions() override;
  void closeOptions() override;
  bool showRegionPicker(quint32 displayID, Picked picked) override;
  void closeRegionPicker() override;
  QFuture<void> whenHidden() override;
  void showStopPill() override;
  void hideStopPill() override;
  QFuture<void> alert(const QString &text, const QString &detail) override;

  void setGrabDelay(std::chrono::milliseconds delay);
  // From the request of a region until the picker closes (its still is taken meanwhile).
  bool regionPickerOpen() const { return !pickerModel_.isNull(); }

  QQuickWindow *optionsWindow() const { return options_; }
  RecorderOptionsModel *optionsModel() const { return optionsModel_; }
  QQuickWindow *pickerWindow() const { return picker_; }
  RegionPicker *regionPicker() const { return pickerModel_; }
  QQuickWindow *pillWindow() const { return pill_; }

signals:
  void regionPickerChanged();

private:
  QQuickWindow *create(const QString &file, const QVariantMap &properties);
  static void discard(QPointer<QQuickWindow> &window, QObject *model);
  void takeStill(const QPointer<RegionPicker> &model, quint32 displayID);

  RecordingController &controller_;
  std::chrono::milliseconds grabDelay_ = pickerGrabDelay;
  QQmlEngine &engine_;
  QPointer<QQuickWindow> options_;
  QPointer<RecorderOptionsModel> optionsModel_;
  QPointer<QQuickWindow> picker_;
  QPointer<RegionPicker> pickerModel_;
  QPointer<QQuickWindow> pill_;
  QPointer<StopPillModel> pillModel_;
};

} // namespace quorvane
