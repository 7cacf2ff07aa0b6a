#pragma once

#include "CaptureKit/RecorderError.h"
#include "Platform/ScreenCastPortal.h"

#include <QFuture>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace quorvane {

// The desktop's consent to share the screen on Wayland: the portal's restore tokens, one per
// kind of source, so that the desktop asks once. The app keeps them in its preferences; until
// it says where, they last as long as the process. Main thread only.
namespace ScreenCastConsent {
using Source = ScreenCastPortal::Source;
struct Store {
  std::function<QString(Source source)> read;
  std::function<void(Source source, const QString &token)> write; // empty token: forget
};
void setStore(Store store);
QString token(Source source);
void keep(Source source, const QString &token);
bool given(Source source);
// The next recording asks the desktop again.
void forget();
} // namespace ScreenCastConsent

// One screen-cast session of the portal: offers the consent kept, keeps the new one, and turns
// the portal's refusals into RecorderErrors. Closing it (or destroying it) ends its stream.
// Main thread only.
class ScreenCastSession {
public:
  using Source = ScreenCastPortal::Source;
  using Grant = ScreenCastPortal::Grant;

  ScreenCastSession();
  ~ScreenCastSession();
  ScreenCastSession(const ScreenCastSession &) = delete;
  ScreenCastSession &operator=(const ScreenCastSession &) = delete;

  // Fails with RecorderError (consentCancelled, consentDenied, portalFailed).
  QFuture<Grant> open(Source source);

  // One picture of a monitor as the desktop shares it (what the region picker shows), through a
  // session of its own. Fails with RecorderError.
  static QFuture<QImage> still();
  static RecorderError errorFor(const ScreenCastPortal::Failure &failure);

private:
  std::unique_ptr<ScreenCastPortal> portal_;
};

} // namespace quorvane
