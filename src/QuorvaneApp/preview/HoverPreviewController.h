#pragma once

#include <QObject>
#include <QUuid>

namespace quorvane {

// The one hover preview of item cards and rows. The preview window itself is drawn by the
// views; this object owns what is shown and lets anyone hide it at once.
class HoverPreviewController : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString hoveredID READ hoveredIDText NOTIFY changed)
  Q_PROPERTY(bool visible READ isVisible NOTIFY changed)

public:
  static constexpr int imageCacheLimit = 24;

  explicit HoverPreviewController(QObject *parent = nullptr) : QObject(parent) {}

  bool isVisible() const { return !hoveredID_.isNull(); }
  QUuid hoveredID() const { return hoveredID_; }
  QString hoveredIDText() const;

  // Shows the preview of an item (the views decide where).
  Q_INVOKABLE void show(const QString &id);
  // Cancels anything pending, forgets the item and hides at once; safe when nothing shows.
  Q_INVOKABLE void hideNow();

signals:
  void changed();

private:
  QUuid hoveredID_;
  quint64 generation_ = 0; // work started for an older generation is dropped
};

} // namespace quorvane
