#pragma once

#include "QuorvaneApp/state/SidebarItem.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

class AppWiring;

// What a section's list says when it shows nothing: the section's own words, or those of the
// search that found nothing (still running, or waiting for its index to be rebuilt).
class EmptySectionText : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by ItemListModel")
  Q_PROPERTY(QString headline READ headline NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString symbol READ symbol NOTIFY changed)

public:
  // `wiring` (the list's) gives the search.
  EmptySectionText(const AppWiring &wiring, QObject *parent);

  void setSection(const SidebarItem &section);

  QString headline() const;
  QString message() const;
  QString symbol() const;

signals:
  void changed();

private:
  const AppWiring &wiring_;
  SidebarItem section_ = SidebarItem(SidebarItem::Kind::inbox);
};

} // namespace quorvane
