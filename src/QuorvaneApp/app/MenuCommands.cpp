/*
 * Builds the menu commands as plain value records and runs them by id. all() computes the whole
 * list afresh from the model, the services and the importer, and the lookups, the filters and
 * trigger() go through it, so what a menu shows and what may run follow the same rules. Signals
 * from those three objects, and the two setters here, lead to bump(), which tells readers to ask
 * again. The model, services and importer may each be null; commands that need a missing one are
 * disabled, hidden or do nothing.
 */
#include "QuorvaneApp/app/MenuCommands.h"

#include "QuorvaneApp/shared/CommandKeys.h"
#include "QuorvaneApp/state/ItemDeletion.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/ImportCoordinator.h"
#include "QuorvaneApp/state/AppModel.h"

#include <QVariantMap>

namespace quorvane {

namespace {

// These names are keys as well as labels: all() stamps them on each command and commands()
// compares them for equality, so they stay outside tr(), unlike the titles.
const QString kScreenshot = QStringLiteral("Screenshot");
const QString kLibrary = QStringLiteral("Library");
const QString kLayout = QStringLiteral("Window Layout");
const QString kView = QStringLiteral("View");

// Every command's key comes from the one table.
CommandState item(const QString &menu, const QString &id, const QString &title) {
  CommandState state;
  state.id = id;
  state.menu = menu;
  state.title = title;
  state.shortcut = CommandKeys::sequence(id);
  state.shortcutText = CommandKeys::text(id);
  return state;
}

// Gets no shortcut, which keeps it out of shortcutEntries(). The id must still be unique, as
// command() looks through separators too.
CommandState separator(const QString &menu, const QString &id) {
  CommandState state;
  state.id = id;
  state.menu = menu;
  state.separator = true;
  state.enabled = false;
  return state;
}

} // namespace

// Each signal connected here changes something all() reads. A new input to all() needs its own
// connection, or open menus keep showing the old state.
MenuCommands::MenuCommands(AppModel *model, AppServices *services, ImportCoordinator *importer,
                           QObject *parent)
    : QObject(parent), model_(model), services_(services), importer_(importer) {
  if (model) {
    connect(model, &AppModel::selectedIDsChanged, this, &MenuCommands::bump);
    connect(model, &AppModel::layoutChanged, this, &MenuCommands::bump);
    connect(model, &AppModel::inspectorVisibleChanged, this, &MenuCommands::bump);
    connect(model, &AppModel::keepPanelInFrontChanged, this, &MenuCommands::bump);
  }
  // Starting or stopping a recording changes the title of the record command.
  if (services && services->recording())
    connect(services->recording(), &RecordingController::isRecordingChanged, this,
            &MenuCommands::bump);
  if (importer) {
    connect(importer, &ImportCoordinator::isPausedChanged, this, &MenuCommands::bump);
    connect(importer, &ImportCoordinator::isWatchingChanged, this, &MenuCommands::bump);
  }
}

void MenuCommands::bump() {
  // Raised before the signal, so a handler that reads the revision already sees the new one.
  ++revision_;
  emit changed();
}

void MenuCommands::setAiConfigured(bool configured) {
  // The shell asks again on every selection change and often gets the same answer; only a real
  // change makes the menus refresh.
  if (aiConfigured_ == configured)
    return;
  aiConfigured_ = configured;
  bump();
}

// Held while the tour is open. As trigger() checks the enabled flag from all(), this stops
// shortcuts as well as menu clicks.
void MenuCommands::setHeld(bool held) {
  if (held_ == held)
    return;
  held_ = held;
  bump();
}

QStringList MenuCommands::menus() const {
  return {kScreenshot, kLibrary, kLayout, kView};
}

QList<CommandState> MenuCommands::all() const {
  // Without a model there is no selection and the window counts as not docked.
  const bool hasSelection = model_ && !model_->selectedIDs().isEmpty();
  const bool docked = model_ && isDocked(model_->layout());
  const bool recording =
      services_ && services_->recording() && services_->recording()->isRecording();

  QList<CommandState> list;
  list << item(kScreenshot, QStringLiteral("archive"), tr("Archive"))
       << item(kScreenshot, QStringLiteral("toggleFavorite"), tr("Toggle Favorite"))
       << item(kScreenshot, QStringLiteral("quickLook"), tr("Quick Look"));
  // Disabled without a selection, while Archive and its neighbours keep the default flag and leave
  // the empty case to trigger().
  CommandState share = item(kScreenshot, QStringLiteral("share"), tr("Share\u2026"));
  share.enabled = hasSelection;
  list << share << item(kScreenshot, QStringLiteral("copyMarkdown"), tr("Copy Markdown"));
  CommandState enhance = item(kScreenshot, QStringLiteral("enhanceWithAI"), tr("Enhance with AI"));
  enhance.enabled = services_ && aiConfigured_ && hasSelection;
  list << enhance << separator(kScreenshot, QStringLiteral("screenshotSeparator"))
       << item(kScreenshot, QStringLiteral("moveToRecentlyDeleted"),
               tr("Move to Recently Deleted"));

  // The id stays the same under both titles, so the key and the toggle in trigger() serve for
  // start and stop.
  CommandState record = item(kLibrary, QStringLiteral("record"),
                             recording ? tr("Stop Recording") : tr("Record Screen\u2026"));
  record.enabled = services_ != nullptr;
  CommandState choose = item(kLibrary, QStringLiteral("chooseScreenshotFolder"),
                             tr("Choose Screenshot Folder\u2026"));
  choose.enabled = importer_ != nullptr;
  CommandState pause = item(kLibrary, QStringLiteral("pauseWatching"), tr("Pause Watching"));
  pause.checkable = true;
  pause.checked = importer_ && importer_->isPaused();
  // Without an importer, pausing and rescanning vanish, while choosing a folder stays in the menu,
  // disabled.
  pause.visible = importer_ != nullptr;
  CommandState rescan =
      item(kLibrary, QStringLiteral("rescanWatchedFolders"), tr("Rescan Watched Folders"));
  rescan.enabled = importer_ && importer_->isWatching();
  rescan.visible = importer_ != nullptr;
  list << record << separator(kLibrary, QStringLiteral("librarySeparator1")) << choose << pause
       << rescan << separator(kLibrary, QStringLiteral("librarySeparator2"))
       << item(kLibrary, QStringLiteral("welcomeTour"), tr("Welcome Tour\u2026"));

  list << item(kLayout, QStringLiteral("fullWindow"), tr("Full Window"))
       << item(kLayout, QStringLiteral("dockLeft"), tr("Dock Panel Left"))
       << item(kLayout, QStringLiteral("dockRight"), tr("Dock Panel Right"))
       << separator(kLayout, QStringLiteral("layoutSeparator"));
  CommandState keep = item(kLayout, QStringLiteral("keepPanelInFront"), tr("Keep Panel in Front"));
  keep.checkable = true;
  keep.checked = model_ && model_->keepPanelInFront();
  keep.enabled = docked;
  list << keep;

  CommandState inspector =
      item(kView, QStringLiteral("toggleInspector"),
           model_ && model_->inspectorVisible() ? tr("Hide Inspector") : tr("Show Inspector"));
  // The model needs its own test: without one, docked is false, so !docked alone would enable the
  // command.
  inspector.enabled = model_ && !docked;
  list << inspector;
  // Must come last, since it overrides every flag set above; a command appended after it would
  // escape the hold. Visibility and check marks stay as they are.
  if (held_)
    for (CommandState &state : list)
      state.enabled = false;
  return list;
}

QList<CommandState> MenuCommands::commands(const QString &menu) const {
  QList<CommandState> result;
  for (const CommandState &state : all())
    if (state.menu == menu)
      result.append(state);
  return result;
}

std::optional<CommandState> MenuCommands::command(const QString &id) const {
  // The first match wins, so ids must be unique across all menus, not just within one.
  for (const CommandState &state : all())
    if (state.id == id)
      return state;
  return std::nullopt;
}

QStringList MenuCommands::entries(const QString &menu) const {
  QStringList ids;
  // Without an importer, the Library menu yields record, librarySeparator1,
  // chooseScreenshotFolder, librarySeparator2 and welcomeTour.
  for (const CommandState &state : commands(menu))
    if (state.visible)
      ids.append(state.id);
  return ids;
}

QVariantMap MenuCommands::state(const QString &id) const {
  const std::optional<CommandState> found = command(id);
  if (!found)
    return {};
  return {{QStringLiteral("id"), found->id},
          {QStringLiteral("menu"), found->menu},
          {QStringLiteral("title"), found->title},
          {QStringLiteral("shortcut"), found->shortcut},
          {QStringLiteral("shortcutText"), found->shortcutText},
          {QStringLiteral("separator"), found->separator},
          {QStringLiteral("enabled"), found->enabled},
          {QStringLiteral("checkable"), found->checkable},
          {QStringLiteral("checked"), found->checked},
          {QStringLiteral("visible"), found->visible}};
}

QStringList MenuCommands::shortcutEntries() const {
  QStringList ids;
  // Disabled commands are listed too; trigger() refuses them when their key is pressed.
  for (const CommandState &state : all())
    if (!state.shortcut.isEmpty() && state.visible)
      ids.append(state.id);
  return ids;
}

// Uses the services and the model unchecked: callers test both first. The result can be shorter
// than the selection, or empty, when items are gone.
QList<QUuid> MenuCommands::resolvedSelection() const {
  QList<QUuid> ids;
  for (const ScreenshotItem &found : services_->items(model_->selectedIDs()))
    ids.append(found.id);
  return ids;
}

void MenuCommands::trigger(const QString &id) {
  // The state is worked out again at the moment of the call, so a menu drawn earlier cannot run a
  // command that has since become disabled.
  const std::optional<CommandState> state = command(id);
  if (!state || state->separator || !state->enabled || !state->visible || !model_)
    return;

  // Runs an action on the selected items that still exist; nothing without services or
  // without a selection.
  const auto withSelection = [this](const std::function<void(const QList<QUuid> &)> &action) {
    if (!services_ || model_->selectedIDs().isEmpty())
      return;
    action(resolvedSelection());
  };

  if (id == QLatin1String("archive")) {
    withSelection([this](const QList<QUuid> &ids) { services_->itemActions().archive(ids); });
  } else if (id == QLatin1String("toggleFavorite")) {
    withSelection(
        [this](const QList<QUuid> &ids) { services_->itemActions().toggleFavorite(ids); });
  } else if (id == QLatin1String("quickLook")) {
    model_->setPreviewItemID(model_->primarySelectedID());
  } else if (id == QLatin1String("share")) {
    if (!services_ || model_->selectedIDs().isEmpty() || !services_->sharing())
      return;
    const QList<ScreenshotItem> items = services_->items(model_->selectedIDs());
    services_->sharing()->presentPicker(services_->itemActions().shareCandidates(items),
                                        model_->window(), QRectF(), model_->shareEdge());
  } else if (id == QLatin1String("copyMarkdown")) {
    // Copies the primary item alone, even when several are selected.
    const std::optional<QUuid> primary = model_->primarySelectedID();
    if (!services_ || !primary)
      return;
    const QList<ScreenshotItem> items = services_->items({*primary});
    if (!items.isEmpty())
      services_->markdown().copyMarkdown(items.first().id);
  } else if (id == QLatin1String("enhanceWithAI")) {
    // The handler is a function the shell assigns after construction; until then it is empty, and
    // calling it would throw.
    if (!services_ || model_->selectedIDs().isEmpty() || !enhanceWithAI)
      return;
    enhanceWithAI(resolvedSelection());
  } else if (id == QLatin1String("moveToRecentlyDeleted")) {
    // Guards resolvedSelection(), which needs the services; otherwise an empty list is passed on.
    const bool any = services_ && !model_->selectedIDs().isEmpty();
    ItemDeletion::moveToRecentlyDeleted(services_, model_,
                                        any ? resolvedSelection() : QList<QUuid>());
  } else if (id == QLatin1String("record")) {
    if (services_ && services_->recording())
      services_->recording()->toggle();
  } else if (id == QLatin1String("chooseScreenshotFolder")) {
    if (importer_)
      importer_->chooseFolderInteractively();
  } else if (id == QLatin1String("pauseWatching")) {
    if (importer_)
      importer_->setPaused(!importer_->isPaused());
  } else if (id == QLatin1String("rescanWatchedFolders")) {
    if (importer_) {
      // Rescans by restarting: the watch is stopped first, then started again on the configured
      // folders.
      importer_->stopWatching();
      importer_->startWatchingConfiguredFolders();
    }
  } else if (id == QLatin1String("welcomeTour")) {
    // Only sets the flag: the shell hears the model's change, opens the tour window and holds the
    // commands.
    model_->setShowOnboarding(true);
  } else if (id == QLatin1String("fullWindow")) {
    model_->apply(WindowLayout::full, true);
  } else if (id == QLatin1String("dockLeft")) {
    model_->apply(WindowLayout::panelLeft, true);
  } else if (id == QLatin1String("dockRight")) {
    model_->apply(WindowLayout::panelRight, true);
  } else if (id == QLatin1String("keepPanelInFront")) {
    model_->setKeepPanelInFront(!model_->keepPanelInFront());
  } else if (id == QLatin1String("toggleInspector")) {
    model_->setInspectorVisible(!model_->inspectorVisible());
  }
}

MenuCommands::~MenuCommands() = default;

} // namespace quorvane
