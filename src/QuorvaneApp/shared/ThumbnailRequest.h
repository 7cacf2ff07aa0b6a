#pragma once

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppWiring.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// One cell's thumbnail: asks the shared loader for the item's image whenever the item or its
// path changes and keeps the answer. Without services there is no image. With `drawnSize` (the
// frame the view fills, logical pixels) the image is decoded just large enough to cover it.
class ThumbnailRequest : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY requestChanged)
  Q_PROPERTY(QString relPath READ relPath WRITE setRelPath NOTIFY requestChanged)
  Q_PROPERTY(QSizeF drawnSize READ drawnSize WRITE setDrawnSize NOTIFY requestChanged)
  Q_PROPERTY(QVariant image READ image NOTIFY imageChanged)
  // For a video: its length ("2:05"), or "Video" while unknown or without services.
  Q_PROPERTY(bool wantsDuration READ wantsDuration WRITE setWantsDuration NOTIFY requestChanged)
  Q_PROPERTY(QString durationText READ durationText NOTIFY durationTextChanged)

public:
  explicit ThumbnailRequest(QObject *parent = nullptr);

  AppWiring &wiring() { return wiring_; }
  QString itemId() const { return itemId_; }
  void setItemId(const QString &id);
  QString relPath() const { return relPath_; }
  void setRelPath(const QString &path);
  QSizeF drawnSize() const { return drawnSize_; }
  void setDrawnSize(const QSizeF &size);
  // What the loader is asked to cover, in device pixels: the drawn size rounded up to a step,
  // so a window resized a pixel at a time does not read the image again each time.
  QSize coverSize() const;
  static constexpr int coverStep = 32;
  QVariant image() const { return image_.isNull() ? QVariant() : QVariant(image_); }

  bool wantsDuration() const { return wantsDuration_; }
  void setWantsDuration(bool wants);
  QString durationText() const { return durationText_; }

signals:
  void requestChanged();
  void imageChanged();
  void durationTextChanged();

private:
  void start();

  QString itemId_;
  QString relPath_;
  QSizeF drawnSize_;
  QImage image_;
  quint64 generation_ = 0; // an answer for an older request is dropped
  bool pending_ = false;
  bool wantsDuration_ = false;
  QString durationText_ = tr("Video");
  quint64 durationGeneration_ = 0;
  void startDuration();
  // A new hub answers afresh.
  AppWiring wiring_{[this] { start(); }};
};

} // namespace quorvane
