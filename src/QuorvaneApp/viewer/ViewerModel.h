#pragma once

#include "QuorvaneApp/state/AppWiring.h"
#include "QuorvaneApp/viewer/CropSelection.h"

#include <QImage>
#include <QObject>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvane {

class AppServices;

// What a viewer window shows: the item it was opened for (or the crop made from it), its
// decoded image or its movie, and crop mode with its selection. The image is decoded off the
// main thread under the house allocation limit; a crop becomes a PNG in the caches' Crops
// folder, imported as a new item that the window then shows.
class ViewerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString itemID READ itemIDText WRITE setItemIDText NOTIFY itemIDChanged)
  Q_PROPERTY(QString shownID READ shownIDText NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool hasItem READ hasItem NOTIFY changed)
  Q_PROPERTY(bool isVideo READ isVideo NOTIFY changed)
  Q_PROPERTY(QVariant image READ imageValue NOTIFY changed)
  Q_PROPERTY(bool hasImage READ hasImage NOTIFY changed)
  // The image is still being read: false once it is shown or could not be (a missing or
  // undecodable file, an item that is gone), so nothing spins for a read that has ended.
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QUrl videoSource READ videoSource NOTIFY changed)
  Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY changed)
  // The movie's first frame, shown until it plays.
  Q_PROPERTY(QVariant poster READ posterValue NOTIFY changed)
  Q_PROPERTY(bool cropping READ cropping NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(bool canCrop READ canCrop NOTIFY changed)
  Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
  // The selection while cropping, and the area the image is fitted in.
  Q_PROPERTY(quorvane::CropSelection *crop READ crop CONSTANT)

public:
  // Longest side decoded for the viewer; the allocation limit stops anything larger first.
  static constexpr int maxPixelSize = 32768;
  static constexpr int posterPixelSize = 4096;

  explicit ViewerModel(QObject *parent = nullptr);

  AppWiring &wiring() { return wiring_; }

  QString itemIDText() const;
  void setItemIDText(const QString &text);
  std::optional<QUuid> itemID() const { return itemID_; }
  void setItemID(const std::optional<QUuid> &id);
  // The item on show: the crop made in this window once imported, else the one opened.
  std::optional<QUuid> shownID() const { return currentID_ ? currentID_ : itemID_; }
  QString shownIDText() const;

  QString title() const;
  bool hasItem() const { return hasItem_; }
  bool isVideo() const { return isVideo_; }
  const QImage &image() const { return image_; }
  QVariant imageValue() const { return image_.isNull() ? QVariant() : QVariant(image_); }
  bool hasImage() const { return !image_.isNull(); }
  bool loading() const { return loading_; }
  QVariant posterValue() const { return poster_.isNull() ? QVariant() : QVariant(poster_); }
  QUrl videoSource() const { return videoSource_; }
  bool hasVideo() const { return isVideo_ && videoSource_.isValid(); }
  bool cropping() const { return crop_->active(); }
  bool saving() const { return saving_; }
  bool canCrop() const { return !isVideo_ && hasImage(); }
  bool canApply() const;
  CropSelection *crop() const { return crop_; }

  Q_INVOKABLE void startCrop();
  Q_INVOKABLE void cancelCrop();
  Q_INVOKABLE void applyCrop();
  // Shows the item the window was opened for again (the window was brought back for it), not
  // a crop made since; crop mode over such a crop ends.
  Q_INVOKABLE void reload();

signals:
  void itemIDChanged();
  void changed();
  // A decode of the shown item's image finished, with an image or without.
  void mediaLoaded(bool decoded);
  // A crop was written and imported (the window now shows it), or it failed and crop mode stays.
  void cropFinished(bool imported);

private:
  void rewire();
  void loadMedia();
  void loadPoster(const QString &file, quint64 token);

  AppWiring wiring_;
  std::optional<QUuid> itemID_;
  std::optional<QUuid> currentID_;
  std::optional<QString> title_;
  bool hasItem_ = false;
  bool loading_ = true;
  bool isVideo_ = false;
  QImage poster_;
  QImage image_;
  std::optional<QUuid> imageOf_; // the item the image belongs to
  QUrl videoSource_;
  bool saving_ = false;
  CropSelection *crop_;
  quint64 loadGeneration_ = 0;
  quint64 shownGeneration_ = 0; // counts reloads, so a crop finishing late stays in its place
};

} // namespace quorvane
