#include "QuorvaneApp/recording/RecordingWindows.h"
#include "QuorvaneApp/shared/FrameHold.h"
#include "QuorvaneApp/shared/QuietHides.h"
#include "QuorvaneApp/shared/WindowActivation.h"

#include "QuorvaneApp/recording/RecorderOptionsModel.h"
#include "QuorvaneApp/recording/RegionPicker.h"
#include "QuorvaneApp/recording/StopPillModel.h"
#include "QuorvaneApp/services/RecordingController.h"
#include "QuorvaneApp/shared/AppModule.h"

#include "Platform/DisplayList.h"
#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/Error.h"
#include "QuorvaneCore/HandOver.h"

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainterPath>
#include <QPromise>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegion>
#include <QScreen>
#include <QTimer>

#include <memory>

namespace quorvane {

RecordingWindows::RecordingWindows(RecordingController &controller, QQmlEngine &engine,
                                   QObject *parent)
    : QObject(parent), controller_(controller), engine_(engine) {}

RecordingWindows::~RecordingWindows() {
  if (controller_.surfaces() == this)
    controller_.setSurfaces(nullptr);
  delete options_.data();
  delete picker_.data();
  delete pill_.data();
  delete optionsModel_.data();
  delete pickerModel_.data();
  delete pillModel_.data();
}

QQuickWindow *RecordingWindows::create(const QString &file, const QVariantMap &properties) {
  const QUrl url = AppModule::file(QStringLiteral("recording/") + file);
  QQmlComponent component(&engine_, url);
  if (!component.isReady()) {
    qWarning().noquote() << "Cannot load" << url << component.errorString();
    return nullptr;
  }
  QObject *object = component.createWithInitialProperties(properties, engine_.rootContext());
  auto *window = qobject_cast<QQuickWindow *>(object);
  if (!window) {
    qWarning().noquote() << "Cannot create" << url << component.errorString();
    delete object;
    return nullptr;
  }
  QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
  return window;
}

void RecordingWindows::discard(QPointer<QQuickWindow> &window, QObject *model) {
  // The model goes after the window, whose bindings read it until they are gone.
  if (model) {
    if (window)
      connect(window.data(), &QObject::destroyed, model, &QObject::deleteLater);
    else
      model->deleteLater();
  }
  if (!window)
    return;
  // Deleted later: the call may come from a handler inside the window.
  QuietHides::instance().hide(window, QuietHides::After::Delete);
  window.clear();
}

void RecordingWindows::showOptions() {
  if (!options_) {
    delete optionsModel_.data();
    optionsModel_ = new RecorderOptionsModel(controller_, this);
    options_ = create(QStringLiteral("RecorderOptionsWindow.qml"),
                      {{QStringLiteral("options"), QVariant::fromValue(optionsModel_.data())}});
    if (!options_)
      return;
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      options_->setPosition(area.center() - QPoint(options_->width() / 2, options_->height() / 2));
    }
  }
  // Read again on every show: the panel's close button only hides it, and the windows change.
  optionsModel_->reload();
  QuietHides::instance().show(options_);
  options_->raise();
  WindowActivation::request(options_);
}

void RecordingWindows::hideOptions() {
  if (options_)
    QuietHides::instance().hide(options_);
}

void RecordingWindows::closeOptions() {
  discard(options_, optionsModel_);
  optionsModel_.clear();
}

bool RecordingWindows::showRegionPicker(quint32 displayID, Picked picked) {
  if (!DisplayList::screen(displayID))
    return false;
  closeRegionPicker();
  // The still is taken once the hidden options panel has left the screen: a moment, and on
  // Wayland its last frame answered.
  pickerModel_ = new RegionPicker({}, std::move(picked), this);
  // Said at once, so whatever must not be in the still (the hover preview) goes first.
  emit regionPickerChanged();
  QPointer<RegionPicker> model = pickerModel_;
  QTimer::singleShot(grabDelay_, this, [this, model, displayID] {
    if (!model || model != pickerModel_)
      return; // closed meanwhile
    whenHidden().then(this, [this, model, displayID] { takeStill(model, displayID); });
  });
  return true;
}

void RecordingWindows::takeStill(const QPointer<RegionPicker> &model, quint32 displayID) {
  if (!model || model != pickerModel_)
    return; // closed meanwhile
  const std::optional<DisplayInfo> display = DisplayList::display(displayID);
  if (!display) {
    model->cancel();
    return;
  }
  // A still of the screen under the dimming, as a recording of it shows it: without a
  // compositing manager a translucent window would black the screen out, and on Wayland only
  // the desktop's screen cast sees the screen.
  handedOver(this, controller_.engine().still(*display))
      .then(this, [this, model, displayID](QFuture<QImage> taken) {
        if (!model || model != pickerModel_)
          return;
        QImage still;
        try {
          still = taken.result();
        } catch (const Error &error) {
          model->cancel();
          alert(tr("The area couldn't be chosen."), error.message());
          return;
        } catch (const std::exception &error) {
          model->cancel();
          alert(tr("The area couldn't be chosen."), QString::fromUtf8(error.what()));
          return;
        }
        QScreen *screen = DisplayList::screen(displayID);
        if (!screen) {
          model->cancel();
          return;
        }
        model->setBackdrop(still);
        picker_ = create(QStringLiteral("RegionSelectWindow.qml"),
                         {{QStringLiteral("picker"), QVariant::fromValue(model.data())}});
        if (!picker_) {
          model->cancel();
          return;
        }
        picker_->setScreen(screen);
        picker_->setGeometry(screen->geometry());
        picker_->show();
        picker_->raise();
        WindowActivation::request(picker_);
        picker_->setKeyboardGrabEnabled(true);
      });
}

void RecordingWindows::closeRegionPicker() {
  if (picker_)
    picker_->setKeyboardGrabEnabled(false);
  const bool wasOpen = !pickerModel_.isNull();
  discard(picker_, pickerModel_);
  pickerModel_.clear();
  if (wasOpen)
    emit regionPickerChanged();
}

QFuture<void> RecordingWindows::whenHidden() {
  QuietHides &hides = QuietHides::instance();
  if (hides.pendingCount() == 0)
    return QtFuture::makeReadyFuture();
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  auto connection = std::make_shared<QMetaObject::Connection>();
  const auto done = [promise, connection] {
    disconnect(*connection);
    if (!promise->future().isFinished())
      promise->finish();
  };
  *connection = connect(&hides, &QuietHides::allHidden, this, done);
  // A hide of a window the compositor shows nowhere may wait for long: not the recording.
  QTimer::singleShot(FrameHold::answerWait, this, done);
  return promise->future();
}

void RecordingWindows::setGrabDelay(std::chrono::milliseconds delay) {
  grabDelay_ = delay;
}

void RecordingWindows::showStopPill() {
  if (pill_)
    return;
  pillModel_ = new StopPillModel(&controller_, StopPillModel::tickInterval, this);
  pill_ = create(QStringLiteral("RecordingStopPillWindow.qml"),
                 {{QStringLiteral("pill"), QVariant::fromValue(pillModel_.data())}});
  if (!pill_)
    return;
  if (QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    pill_->setPosition(area.right() + 1 - pill_->width() - pillRightInset,
                       area.top() + pillTopInset);
  }
  // Cut to the capsule: without a compositing manager the clear corners would show black.
  QPainterPath capsule;
  capsule.addRoundedRect(QRectF(0, 0, pill_->width(), pill_->height()), pill_->height() / 2.0,
                         pill_->height() / 2.0);
  pill_->setMask(QRegion(capsule.toFillPolygon().toPolygon()));
  pill_->show(); // without activating: the window does not take focus
}

void RecordingWindows::hideStopPill() {
  discard(pill_, pillModel_);
  pillModel_.clear();
}

QFuture<void> RecordingWindows::alert(const QString &text, const QString &detail) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
    qWarning().noquote() << text << detail;
    promise->finish();
    return promise->future();
  }
  auto *box = new QMessageBox(QMessageBox::Warning, BrandConfig::productName, text);
  box->setInformativeText(detail);
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QDialog::finished, box, [promise](int) { promise->finish(); });
  box->open();
  return promise->future();
}

} // namespace quorvane
