#pragma once

#include "QuorvaneApp/state/AppWiring.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace quorvane {

struct ScreenshotItem;

// One panel card's link to the library: the relative capture time, the expanded card's
// details (read only while it is expanded) and the card's actions on its item. Every action
// does nothing to the library without services.
class PanelCardModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY itemIdChanged)
  // The list's text-recognition status and kind, used while the item itself cannot be read.
  Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY detailsChanged)
  Q_PROPERTY(bool isVideo READ isVideo WRITE setIsVideo NOTIFY detailsChanged)
  Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY detailsChanged)
  Q_PROPERTY(QVariantMap details READ details NOTIFY detailsChanged)
  Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)
  Q_PROPERTY(bool copiedText READ copiedText NOTIFY copiedChanged)
  Q_PROPERTY(bool copiedMarkdown READ copiedMarkdown NOTIFY copiedChanged)

public:
  // How long a Copy button reads "Copied" after a press.
  static constexpr std::chrono::milliseconds copiedFlash{1500};
  // How often the relative capture time is brought up to date.
  static constexpr std::chrono::milliseconds clockTick{30000};

  explicit PanelCardModel(QObject *parent = nullptr);

  AppWiring &wiring() { return wiring_; }

  QString itemId() const { return itemId_; }
  void setItemId(const QString &id);
  QString status() const { return status_; }
  void setStatus(const QString &status);
  bool isVideo() const { return isVideo_; }
  void setIsVideo(bool video);
  bool expanded() const { return expanded_; }
  void setExpanded(bool expanded);
  QVariantMap details() const { return details_; }
  QDateTime now() const { return now_; }
  bool copiedText() const { return copiedText_; }
  bool copiedMarkdown() const { return copiedMarkdown_; }
  void setFlashDuration(std::chrono::milliseconds duration) { flash_ = duration; }

  // "3 hours ago" for the subtitle, against `now`.
  Q_INVOKABLE QString relativeTime(const QDateTime &captureDate, const QDateTime &now) const;
  // "1200×800": the pixel size as the facts row shows it.
  static QString pixelsText(std::int64_t width, std::int64_t height);

  Q_INVOKABLE void toggleFavorite();
  // To Recently Deleted; the selection is cleared when this card was the expanded one.
  Q_INVOKABLE void moveToRecentlyDeleted();
  Q_INVOKABLE void copyText();
  Q_INVOKABLE void copyMarkdown();
  Q_INVOKABLE void exportMarkdown();
  Q_INVOKABLE void generateMarkdown();

  // Reads the expanded card's details again.
  Q_INVOKABLE void refresh();

signals:
  void itemIdChanged();
  void detailsChanged();
  void nowChanged();
  void copiedChanged();

private:
  void rewire();
  std::optional<QUuid> id() const;
  QVariantMap buildDetails(const std::optional<ScreenshotItem> &item) const;
  // Shows "Copied" for the flash duration counted from this press; a later press does not
  // restart the count, so the label returns one duration after the first press.
  void flash(bool &flag);

  QString itemId_;
  QString status_;
  bool isVideo_ = false;
  bool expanded_ = false;
  QVariantMap details_;
  QDateTime now_ = QDateTime::currentDateTime();
  QTimer clock_;
  bool copiedText_ = false;
  bool copiedMarkdown_ = false;
  std::chrono::milliseconds flash_ = copiedFlash;
  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
