/*
 * Picks the words and icon of an empty list by asking the application model's search first and
 * switching on the section only when no search applies. Nothing is cached: each getter reads the
 * search through the wiring at the moment it is called. This code emits changed() only when the
 * section is set, so bindings reread the texts after a search moves on only if the signal is
 * emitted from outside.
 */
#include "QuorvaneApp/shared/EmptySectionText.h"

#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppWiring.h"

namespace quorvane {

EmptySectionText::EmptySectionText(const AppWiring &wiring, QObject *parent)
    : QObject(parent), wiring_(wiring) {}

void EmptySectionText::setSection(const SidebarItem &section) {
  section_ = section;
  emit changed();
}

QString EmptySectionText::headline() const {
  const AppModel *model = wiring_.appModel();
  // A rebuilding index is tested before the running state, so the rebuild is reported even while a
  // search runs.
  if (model && !model->search()->text().isEmpty() && model->search()->indexRebuilding())
    return tr("Search is being rebuilt.");
  if (model && !model->search()->text().isEmpty())
    return model->search()->running() ? tr("Searching\u2026") : tr("Nothing matches.");
  switch (section_.kind()) {
  case SidebarItem::Kind::inbox:
    return tr("It's already organized.");
  case SidebarItem::Kind::favorites:
    return tr("The ones worth keeping close.");
  case SidebarItem::Kind::unorganized:
    return tr("Nothing slips through.");
  // Every kind not named above gets these timeline words, here and in the other two getters, so a
  // new kind of section compiles without texts of its own.
  default:
    return tr("Every screenshot, in time.");
  }
}

QString EmptySectionText::message() const {
  const AppModel *model = wiring_.appModel();
  if (model && !model->search()->text().isEmpty() && model->search()->indexRebuilding())
    return tr("The search index was damaged and is being rebuilt from your library; "
              "results for \u201C%1\u201D appear when it is done.")
        .arg(model->search()->text());
  // Has to stand before the next test, which would otherwise claim that nothing matches while the
  // search is still looking.
  if (model && model->search()->running())
    return tr("Looking inside screenshot text, titles, tags, notes, and projects.");
  if (model && !model->search()->text().isEmpty())
    return tr("No screenshots match \u201C%1\u201D \u2014 search looks inside screenshot text, "
              "titles, tags, notes, and projects.")
        .arg(model->search()->text());
  switch (section_.kind()) {
  case SidebarItem::Kind::inbox:
    // The system screenshot key here is Print Screen.
    return tr("Your library starts with your next screenshot. Press Print Screen "
              "\u2014 new screenshots land here on their own.");
  case SidebarItem::Kind::favorites:
    return tr("Press F or click the heart on any screenshot to keep it here.");
  case SidebarItem::Kind::unorganized:
    return tr("Screenshots with no project, category, or tag gather here until you file them.");
  default:
    return tr("Your whole library, grouped by day. Take a screenshot to begin.");
  }
}

QString EmptySectionText::symbol() const {
  // Search text alone decides the icon, whether the search is running, finished or waiting for its
  // index.
  if (const AppModel *model = wiring_.appModel(); model && !model->search()->text().isEmpty())
    return QStringLiteral("magnifyingglass");
  switch (section_.kind()) {
  case SidebarItem::Kind::inbox:
    return QStringLiteral("tray");
  case SidebarItem::Kind::favorites:
    return QStringLiteral("heart");
  case SidebarItem::Kind::unorganized:
    return QStringLiteral("square.stack.3d.up.slash");
  default:
    return QStringLiteral("calendar.day.timeline.left");
  }
}

} // namespace quorvane
