#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace quorvane {

class AppModel;
class AppServices;
class ImportCoordinator;

// What one menu entry shows right now.
struct CommandState {
  QString id;
  QString menu;         // "Screenshot", "Library", "Window Layout", "View"
  QString title;        // empty for a separator
  QString shortcut;     // portable QKeySequence text, empty when none
  QString shortcutText; // the same as the desktop writes it in menus
  bool separator = false;
  bool enabled = true;
  bool checkable = false;
  bool checked = false;
  bool visible = true;

  bool operator==(const CommandState &) const = default;
};

// The application's own menus: every entry's title, shortcut, enabled, checked and visible
// state, evaluated from the UI state and the services, and what choosing it does. The menus
// in QML only draw this. Main thread only.
class MenuCommands : public QObject {
  Q_OBJECT
  Q_PROPERTY(int revision READ revision NOTIFY changed)
  Q_PROPERTY(QStringList menus READ menus CONSTANT)

public:
  // Services and coordinator may be absent (store failure, coordinator failure).
  MenuCommands(AppModel *model, AppServices *services, ImportCoordinator *importer,
               QObject *parent = nullptr);
  ~MenuCommands() override;

  // AI cataloguing as the commands need it; unset means AI is not available.
  std::function<void(const QList<QUuid> &)> enhanceWithAI;
  void setAiConfigured(bool configured);
  // While the first-run tour is open every command is off: neither the menus nor their keys
  // act on the library under it.
  void setHeld(bool held);

  QStringList menus() const;
  // Every entry of a menu in order, separators included; entries that are not visible too.
  QList<CommandState> commands(const QString &menu) const;
  std::optional<CommandState> command(const QString &id) const;

  // For QML: ids of a menu's visible entries, and one entry's state.
  Q_INVOKABLE QStringList entries(const QString &menu) const;
  Q_INVOKABLE QVariantMap state(const QString &id) const;
  // Ids of the entries that have a shortcut.
  Q_INVOKABLE QStringList shortcutEntries() const;

  // Runs an entry's action when it is enabled and visible; check items flip their value.
  Q_INVOKABLE void trigger(const QString &id);

  int revision() const { return revision_; }

signals:
  void changed();

private:
  QList<CommandState> all() const;
  QList<QUuid> resolvedSelection() const;
  void bump();

  QPointer<AppModel> model_;
  QPointer<AppServices> services_;
  QPointer<ImportCoordinator> importer_;
  bool aiConfigured_ = false;
  bool held_ = false;
  int revision_ = 0;
};

} // namespace quorvane
