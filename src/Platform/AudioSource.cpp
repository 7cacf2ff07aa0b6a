#include "AudioSource.h"

#include <pulse/pulseaudio.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <memory>

namespace quorvane {

namespace {

// How long a silent or stuck sound server may keep us waiting.
constexpr int kServerTimeoutMs = 3000;

struct Query {
  bool done = false;
  bool failed = false;
  QString defaultSink;
  QString monitor;
};

void setError(QString *error, const QString &text) {
  if (error)
    *error = text;
}

} // namespace

std::optional<QString> AudioSource::systemAudioMonitor(QString *error) {
  std::unique_ptr<pa_mainloop, decltype(&pa_mainloop_free)> loop(pa_mainloop_new(),
                                                                 &pa_mainloop_free);
  if (!loop) {
    setError(error,
             QCoreApplication::translate("AudioSource", "the sound server client could not start"));
    return std::nullopt;
  }
  std::unique_ptr<pa_context, decltype(&pa_context_unref)> context(
      pa_context_new(pa_mainloop_get_api(loop.get()), "Quorvane"), &pa_context_unref);
  if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    setError(error, QCoreApplication::translate("AudioSource", "no sound server is running"));
    return std::nullopt;
  }

  QElapsedTimer clock;
  clock.start();
  // Runs the loop until `until` holds; false on a dead connection or after the timeout.
  const auto runUntil = [&](const auto &until) {
    while (!until()) {
      const pa_context_state_t state = pa_context_get_state(context.get());
      if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
        return false;
      if (clock.elapsed() > kServerTimeoutMs)
        return false;
      if (pa_mainloop_iterate(loop.get(), 0, nullptr) < 0)
        return false;
      if (!until())
        QThread::msleep(2);
    }
    return true;
  };

  const bool ready =
      runUntil([&] { return pa_context_get_state(context.get()) == PA_CONTEXT_READY; });
  if (!ready) {
    setError(error, QCoreApplication::translate("AudioSource", "no sound server answered"));
    pa_context_disconnect(context.get());
    return std::nullopt;
  }

  Query query;
  pa_operation_unref(pa_context_get_server_info(
      context.get(),
      [](pa_context *, const pa_server_info *info, void *data) {
        auto *q = static_cast<Query *>(data);
        if (info && info->default_sink_name)
          q->defaultSink = QString::fromUtf8(info->default_sink_name);
        else
          q->failed = true;
        q->done = true;
      },
      &query));
  if (!runUntil([&] { return query.done; }) || query.failed || query.defaultSink.isEmpty()) {
    setError(error,
             QCoreApplication::translate("AudioSource", "the sound server has no default output"));
    pa_context_disconnect(context.get());
    return std::nullopt;
  }

  query.done = false;
  const QByteArray sinkName = query.defaultSink.toUtf8();
  pa_operation_unref(pa_context_get_sink_info_by_name(
      context.get(), sinkName.constData(),
      [](pa_context *, const pa_sink_info *info, int eol, void *data) {
        auto *q = static_cast<Query *>(data);
        if (eol != 0) {
          q->done = true;
          return;
        }
        if (info && info->monitor_source_name)
          q->monitor = QString::fromUtf8(info->monitor_source_name);
      },
      &query));
  const bool answered = runUntil([&] { return query.done; });
  pa_context_disconnect(context.get());
  if (!answered || query.monitor.isEmpty()) {
    setError(error, QCoreApplication::translate("AudioSource",
                                                "the default output \"%1\" has no monitor source")
                        .arg(query.defaultSink));
    return std::nullopt;
  }
  return query.monitor;
}

} // namespace quorvane
