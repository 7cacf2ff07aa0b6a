/*
 * Holds the choices of the recording panel and turns them into a target for the controller. A
 * reload asks the engine whether it can record, then reads its screens and windows asynchronously;
 * the answer passes through apply(), which filters the windows and replaces choices that no longer
 * exist. Displays and windows are remembered by id and turned into list positions on demand, so a
 * choice survives a reordered list. Choosing an area and starting both do nothing until a list is
 * loaded.
 */
#include "QuorvaneApp/recording/RecorderOptionsModel.h"

#include "QuorvaneApp/services/RecordingController.h"

#include "Platform/DisplayList.h"
#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/Error.h"
#include "QuorvaneCore/HandOver.h"

#include <QCoreApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

constexpr double minimumWindowWidth = 200;
constexpr double minimumWindowHeight = 120;

} // namespace

RecorderOptionsModel::RecorderOptionsModel(RecordingController &controller, QObject *parent)
    : QObject(parent), controller_(controller) {}

QString RecorderOptionsModel::tagline() {
  return tr("Native capture \u2014 files itself into %1").arg(BrandConfig::productName);
}

// Same order as the Mode values, so Portion is 2 in both.
QStringList RecorderOptionsModel::modeTitles() {
  return {tr("Entire Screen"), tr("Window"), tr("Portion")};
}

void RecorderOptionsModel::reload() {
  // Counted up before the early return below, so even a reload that finds recording unavailable
  // makes an answer still on its way stale. If two reloads overlap, only the later one may fill
  // the lists.
  const quint64 generation = ++generation_;
  QString reason;
  available_ = controller_.engine().available(&reason);
  unavailableText_ = available_ ? QString() : reason;
  hasPermission_ = available_ && controller_.engine().hasPermission();
  if (!available_ || !hasPermission_) {
    emit changed();
    return;
  }
  // A panel shown again keeps its rows while the lists are read; only the first load waits.
  if (loadState_ == Failed)
    loadState_ = Loading;
  // Sent before the lists are asked for, so availability and permission show at once; apply() or
  // the failure branch signals again later.
  emit changed();
  handedOver(this, controller_.engine().shareableContent())
      .then([this, generation](QFuture<Content> loaded) {
        if (generation != generation_)
          return;
        try {
          apply(loaded.result());
        } catch (...) {
          // The reason is not shown: the panel offers to try again, which reloads.
          content_ = {};
          windows_.clear();
          loadState_ = Failed;
          emit changed();
        }
      });
}

void RecorderOptionsModel::requestPermission() {
  // A second request while the first is unanswered is ignored.
  if (askingPermission_)
    return;
  askingPermission_ = true;
  permissionProblem_.clear();
  emit changed();
  handedOver(this, controller_.engine().requestPermission()).then([this](QFuture<void> asked) {
    askingPermission_ = false;
    try {
      // The future has already finished here; the call does not block but rethrows a stored
      // exception, which the handlers turn into the text to show.
      asked.waitForFinished();
    } catch (const Error &error) {
      permissionProblem_ = error.message();
    } catch (const std::exception &error) {
      permissionProblem_ = QString::fromUtf8(error.what());
    }
    reload(); // emits the change, and lists what can be recorded once allowed
  });
}

void RecorderOptionsModel::apply(const Content &content) {
  content_ = content;
  // Must come before the window check below, because selectedWindow() searches this filtered list.
  // A window that still exists but no longer passes the filter therefore loses its selection.
  windows_ = recordableWindows(content.windows);
  const auto hasDisplay = [&](quint32 id) {
    return std::any_of(content_.displays.begin(), content_.displays.end(),
                       [id](const ScreenRecorder::Display &d) { return d.displayID == id; });
  };
  if (selectedDisplayID_ && !hasDisplay(*selectedDisplayID_)) {
    selectedDisplayID_.reset();
    pickedRegion_.reset(); // drawn on a screen that is gone
  }
  if (!selectedDisplayID_ && !content_.displays.isEmpty())
    selectedDisplayID_ = content_.displays.first().displayID;
  if (selectedWindowID_ && !selectedWindow())
    selectedWindowID_.reset();
  // With no window chosen, the front-most one is taken, since the filtered list starts with it.
  if (!selectedWindowID_ && !windows_.isEmpty())
    selectedWindowID_ = windows_.first().windowID;
  loadState_ = Loaded;
  emit changed();
}

QList<ScreenRecorder::Window>
RecorderOptionsModel::recordableWindows(const QList<ScreenRecorder::Window> &all) {
  const qint64 ownPid = QCoreApplication::applicationPid();
  QList<ScreenRecorder::Window> result;
  // Walked backwards, because the engine lists windows back to front: A, B, C with C on top comes
  // out as C, B, A.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const ScreenRecorder::Window &window = *it;
    if (window.windowLayer != 0 || window.title.isEmpty())
      continue;
    // Both limits are inclusive: 200 × 120 is kept, 199 × 500 is dropped.
    if (window.frame.width() < minimumWindowWidth || window.frame.height() < minimumWindowHeight)
      continue;
    if (window.processID == ownPid)
      continue;
    result.append(window);
  }
  return result;
}

QString RecorderOptionsModel::windowName(const ScreenRecorder::Window &window) {
  const QString app = window.applicationName.isEmpty() ? tr("App") : window.applicationName;
  if (window.title.isEmpty())
    return app;
  return app + QStringLiteral(" \u2014 ") + window.title;
}

// Takes the first text that is not empty: the screen's model, then its name, then the display's
// number, which also serves when no screen matches the id.
QString RecorderOptionsModel::displayName(const ScreenRecorder::Display &display) {
  if (const QScreen *screen = DisplayList::screen(display.displayID)) {
    if (!screen->model().isEmpty())
      return screen->model();
    if (!screen->name().isEmpty())
      return screen->name();
  }
  return tr("Display %1").arg(display.displayID);
}

void RecorderOptionsModel::chooseMode(Mode mode) {
  if (mode_ == mode)
    return;
  mode_ = mode;
  emit changed();
  // The mode is already Portion when the picker opens, which lets a cancelled pick put it back to
  // EntireScreen. An area drawn earlier is reused without asking.
  if (mode_ == Portion && !pickedRegion_)
    chooseRegion();
}

QStringList RecorderOptionsModel::displayNames() const {
  QStringList names;
  for (const ScreenRecorder::Display &display : content_.displays)
    names.append(displayName(display));
  return names;
}

int RecorderOptionsModel::displayIndex() const {
  for (qsizetype i = 0; i < content_.displays.size(); ++i)
    if (selectedDisplayID_ && content_.displays[i].displayID == *selectedDisplayID_)
      return int(i);
  // Falls back to the first row just as selectedDisplay() falls back to the first display, so the
  // list and the recording agree; -1 means there are no displays.
  return content_.displays.isEmpty() ? -1 : 0;
}

void RecorderOptionsModel::setDisplayIndex(int index) {
  if (index < 0 || index >= content_.displays.size() || index == displayIndex())
    return;
  selectedDisplayID_ = content_.displays[index].displayID;
  emit changed();
}

QStringList RecorderOptionsModel::windowNames() const {
  QStringList names{chooseWindowEntry()};
  for (const ScreenRecorder::Window &window : windows_)
    names.append(windowName(window));
  return names;
}

int RecorderOptionsModel::windowIndex() const {
  for (qsizetype i = 0; i < windows_.size(); ++i)
    if (selectedWindowID_ && windows_[i].windowID == *selectedWindowID_)
      return int(i) + 1;
  return 0;
}

void RecorderOptionsModel::setWindowIndex(int index) {
  // The index may equal the list's size because entry 0 is the prompt. With three windows 0 to 3
  // are valid, and 3 picks windows_[2].
  if (index == windowIndex() || index < 0 || index > windows_.size())
    return;
  if (index == 0)
    selectedWindowID_.reset();
  else
    selectedWindowID_ = windows_[index - 1].windowID;
  emit changed();
}

void RecorderOptionsModel::setSystemAudio(bool on) {
  if (systemAudio_ == on)
    return;
  systemAudio_ = on;
  emit changed();
}

std::optional<ScreenRecorder::Display> RecorderOptionsModel::selectedDisplay() const {
  if (content_.displays.isEmpty())
    return std::nullopt;
  for (const ScreenRecorder::Display &display : content_.displays)
    if (selectedDisplayID_ && display.displayID == *selectedDisplayID_)
      return display;
  return content_.displays.first();
}

// Empty when nothing is chosen or the id is not in the filtered list; unlike selectedDisplay() it
// never falls back to another window.
std::optional<ScreenRecorder::Window> RecorderOptionsModel::selectedWindow() const {
  if (!selectedWindowID_)
    return std::nullopt;
  for (const ScreenRecorder::Window &window : windows_)
    if (window.windowID == *selectedWindowID_)
      return window;
  return std::nullopt;
}

QString RecorderOptionsModel::regionText() const {
  if (!pickedRegion_)
    return tr("No area selected yet.");
  // Fractions are cut off, not rounded: 640.9 × 480.2 reads 640 × 480.
  return tr("Area selected \u2014 %1 \u00d7 %2")
      .arg(qint64(std::trunc(pickedRegion_->width())))
      .arg(qint64(std::trunc(pickedRegion_->height())));
}

QString RecorderOptionsModel::regionButtonText() const {
  return pickedRegion_ ? tr("Change\u2026") : tr("Select Area\u2026");
}

bool RecorderOptionsModel::readyToStart() const {
  // Availability and permission are checked besides the load state, because a reload that stops
  // early leaves an earlier Loaded in place.
  if (loadState_ != Loaded || !available_ || !hasPermission_)
    return false;
  switch (mode_) {
  case EntireScreen:
    return selectedDisplay().has_value();
  case SingleWindow:
    return windowsChosenByDesktop() || selectedWindow().has_value();
  case Portion:
    return pickedRegion_.has_value() && selectedDisplay().has_value();
  }
  return false;
}

QString RecorderOptionsModel::startHelp() const {
  if (readyToStart())
    return tr("Begins recording immediately");
  return mode_ == SingleWindow ? tr("Choose a window first") : tr("Select an area first");
}

void RecorderOptionsModel::chooseRegion() {
  const std::optional<ScreenRecorder::Display> display = selectedDisplay();
  if (loadState_ != Loaded || !display)
    return;
  // The controller keeps the callback until the pick ends, which may be after this model is
  // deleted; the guarded pointer turns a late answer into nothing.
  QPointer<RecorderOptionsModel> self = this;
  controller_.pickRegion(display->displayID, [self](const std::optional<QRectF> &rect) {
    if (!self)
      return;
    // Esc forgets an earlier area too, and leaves Portion without one.
    self->pickedRegion_ = rect;
    if (!rect && self->mode_ == Portion)
      self->mode_ = EntireScreen;
    emit self->changed();
  });
}

void RecorderOptionsModel::start() {
  const std::optional<ScreenRecorder::Display> display = selectedDisplay();
  if (loadState_ != Loaded || !display)
    return;
  switch (mode_) {
  case EntireScreen:
    controller_.startRecording(ScreenRecorder::Target::forDisplay(*display), systemAudio_);
    return;
  case SingleWindow:
    // When the desktop asks for the window itself, an empty one is passed on and any selection
    // here is ignored.
    if (windowsChosenByDesktop())
      controller_.startRecording(ScreenRecorder::Target::forWindow({}), systemAudio_);
    else if (const std::optional<ScreenRecorder::Window> window = selectedWindow())
      controller_.startRecording(ScreenRecorder::Target::forWindow(*window), systemAudio_);
    return;
  case Portion:
    // Without an area the picker opens instead of a recording. Its answer only stores the area, so
    // start() has to be called again afterwards.
    if (!pickedRegion_) {
      chooseRegion();
      return;
    }
    controller_.startRecording(ScreenRecorder::Target::forRegion(*display, *pickedRegion_),
                               systemAudio_);
    return;
  }
}

} // namespace quorvane
