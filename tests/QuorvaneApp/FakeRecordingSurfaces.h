#pragma once

#include "QuorvaneApp/services/RecordingSurfaces.h"

#include <QPromise>
#include <QStringList>

#include <memory>

namespace quorvane::test {

// The windows as a log of what the controller asked for; warnings wait for dismiss().
struct FakeSurfaces : RecordingSurfaces {
  QStringList log;
  bool optionsShown = false;
  bool pillShown = false;
  bool screenExists = true;
  Picked picked;
  QList<QPair<QString, QString>> alerts;
  std::shared_ptr<QPromise<void>> openAlert;

  void showOptions() override {
    log << QStringLiteral("showOptions");
    optionsShown = true;
  }
  void hideOptions() override {
    log << QStringLiteral("hideOptions");
    optionsShown = false;
  }
  void closeOptions() override {
    log << QStringLiteral("closeOptions");
    optionsShown = false;
  }
  bool showRegionPicker(quint32, Picked answer) override {
    if (!screenExists)
      return false;
    log << QStringLiteral("showPicker");
    picked = std::move(answer);
    return true;
  }
  void closeRegionPicker() override { log << QStringLiteral("closePicker"); }
  // Ready unless a test holds the hides back (holdHides) until it lets them go (finishHides).
  bool holdHides = false;
  std::shared_ptr<QPromise<void>> hides;
  QFuture<void> whenHidden() override {
    if (!holdHides)
      return QtFuture::makeReadyFuture();
    hides = std::make_shared<QPromise<void>>();
    hides->start();
    return hides->future();
  }
  void finishHides() {
    if (auto held = std::exchange(hides, nullptr))
      held->finish();
  }
  void showStopPill() override {
    log << QStringLiteral("showPill");
    pillShown = true;
  }
  void hideStopPill() override {
    log << QStringLiteral("hidePill");
    pillShown = false;
  }
  QFuture<void> alert(const QString &text, const QString &detail) override {
    log << QStringLiteral("alert");
    alerts.append({text, detail});
    openAlert = std::make_shared<QPromise<void>>();
    openAlert->start();
    return openAlert->future();
  }
  void dismiss() {
    if (auto alert = std::exchange(openAlert, nullptr))
      alert->finish();
  }
};

} // namespace quorvane::test
