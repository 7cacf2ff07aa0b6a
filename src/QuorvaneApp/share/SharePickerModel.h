#pragma once

#include "QuorvaneApp/services/ScreenshotShareService.h"
#include "QuorvaneApp/shared/ShareMenu.h"
#include "QuorvaneApp/state/AppWiring.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// What the share picker of a window draws: the service's open picker (targets, anchor and
// edge) and the user's answer. Dismissing says nothing; "Save Copies To…" asks for a folder
// through the desktop's dialog first.
class SharePickerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool open READ isOpen NOTIFY changed)
  Q_PROPERTY(QVariantList targets READ targets NOTIFY changed)
  Q_PROPERTY(QRectF anchor READ anchor NOTIFY changed)
  Q_PROPERTY(int edge READ edge NOTIFY changed)

public:
  // Space between the anchor and the picker, and kept free at the window's edges.
  static constexpr qreal kGap = 6;

  explicit SharePickerModel(QObject *parent = nullptr);

  AppWiring &wiring() { return wiring_; }
  ShareMenu::FolderChooser chooseFolder = ShareMenu::systemFolderChooser();

  bool isOpen() const;
  QVariantList targets() const;
  QRectF anchor() const;
  int edge() const;

  // Top-left of a picker of `popup` size on the anchor's `edge` (the opposite one when only
  // that one has room), kept inside `window`.
  static QPointF placement(const QRectF &anchor, Qt::Edge edge, const QSizeF &popup,
                           const QSizeF &window);
  Q_INVOKABLE QPointF position(const QSizeF &popup, const QSizeF &window) const;

  // The target with that id (ScreenshotShareService::Target), or dismissal.
  Q_INVOKABLE void choose(int target);
  Q_INVOKABLE void dismiss();

signals:
  void changed();

private:
  void rewire();
  ScreenshotShareService *sharing() const;

  bool askingFolder_ = false;
  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
