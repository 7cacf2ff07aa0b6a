/*
 * Shows the recording, pin and dock state of the panel and passes button presses on to the
 * recording controller and the window docking. It keeps no copy of that state: getters read it at
 * each call, and a press shows up only when the changed object signals back through the
 * connections made in `rewire`. One `stateChanged` serves all the changing properties. Model,
 * services and recording controller may each be absent; getters then return false and presses do
 * nothing.
 */
#include "QuorvaneApp/panel/PanelHeader.h"

#include "QuorvaneApp/shared/CommandKeys.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/RecordingController.h"
#include "QuorvaneApp/state/AppModel.h"

namespace quorvane {

PanelHeader::PanelHeader(QObject *parent) : QObject(parent) {
  wiring_.start();
}

// Connects to whichever model and services are present now. The closing emit is unconditional,
// because swapping or losing either one can change every getter's answer without any of the
// connected signals firing.
void PanelHeader::rewire() {
  if (AppModel *model = wiring_.appModel()) {
    for (auto signal : {&WindowDocking::layoutChanged, &WindowDocking::keepPanelInFrontChanged})
      wiring_.track(connect(model->docking(), signal, this, &PanelHeader::stateChanged));
  }
  if (AppServices *services = wiring_.services(); services && services->recording())
    wiring_.track(connect(services->recording(), &RecordingController::isRecordingChanged, this,
                          &PanelHeader::stateChanged));
  emit stateChanged();
}

// Services can exist without a recording controller, so both pointers are checked before asking.
bool PanelHeader::recording() const {
  const AppServices *services = wiring_.services();
  return services && services->recording() && services->recording()->isRecording();
}

QString PanelHeader::recordSymbolFor(bool recording) {
  return recording ? QStringLiteral("stop.circle.fill") : QStringLiteral("record.circle");
}

// Only the start text carries the shortcut. The second part is translated separately and appended
// after the key, so its leading space has to survive translation.
QString PanelHeader::recordHelpFor(bool recording) {
  return recording ? tr("Stop the screen recording")
                   : CommandKeys::withKey(tr("Record the screen"), QStringLiteral("record")) +
                         tr(" — the recording files itself here when you stop");
}

bool PanelHeader::keepInFront() const {
  const AppModel *model = wiring_.appModel();
  return model && model->docking()->keepPanelInFront();
}

QString PanelHeader::pinSymbolFor(bool keepInFront) {
  return keepInFront ? QStringLiteral("pin.fill") : QStringLiteral("pin");
}

QString PanelHeader::pinHelpFor(bool keepInFront) {
  return keepInFront ? tr("Panel stays in front of other apps — click to unpin")
                     : tr("Keep the panel in front of other apps");
}

// Left and right are separate tests rather than opposites: in the full window layout both are
// false.
bool PanelHeader::dockedLeft() const {
  const AppModel *model = wiring_.appModel();
  return model && model->docking()->layout() == WindowLayout::panelLeft;
}

bool PanelHeader::dockedRight() const {
  const AppModel *model = wiring_.appModel();
  return model && model->docking()->layout() == WindowLayout::panelRight;
}

QString PanelHeader::dockLeftHelp() {
  return CommandKeys::withKey(tr("Dock to the left edge"), QStringLiteral("dockLeft"));
}

QString PanelHeader::dockRightHelp() {
  return CommandKeys::withKey(tr("Dock to the right edge"), QStringLiteral("dockRight"));
}

QString PanelHeader::expandHelp() {
  return CommandKeys::withKey(tr("Expand to the full window"), QStringLiteral("fullWindow"));
}

void PanelHeader::toggleRecording() {
  if (AppServices *services = wiring_.services(); services && services->recording())
    services->recording()->toggle();
}

// Writes the inverse of the docking's current value; the pin symbol follows through
// `keepPanelInFrontChanged`, not from here.
void PanelHeader::toggleKeepInFront() {
  if (AppModel *model = wiring_.appModel())
    model->docking()->setKeepPanelInFront(!model->docking()->keepPanelInFront());
}

void PanelHeader::dockLeft() {
  if (AppModel *model = wiring_.appModel())
    model->docking()->apply(WindowLayout::panelLeft, true);
}

void PanelHeader::dockRight() {
  if (AppModel *model = wiring_.appModel())
    model->docking()->apply(WindowLayout::panelRight, true);
}

void PanelHeader::expand() {
  if (AppModel *model = wiring_.appModel())
    model->docking()->apply(WindowLayout::full, true);
}

} // namespace quorvane
