/*
 * Reads, writes and removes the API key through QtKeychain jobs and reports through futures. A
 * job's finished signal fills a promise shared with its slot, while the future is returned at
 * once, so blocking the starting thread on it would keep the job from finishing. Failed writes and
 * removals become messages for the user, whereas a failed read is simply an absent value.
 */
#include "Platform/KeychainStore.h"

#include <QCoreApplication>
#include <QPromise>
#include <QStringDecoder>
#include <QStringList>

#include <qt6keychain/keychain.h>

#include <memory>

namespace quorvane::KeychainStore {

namespace {

// Gives a future that is already finished, for an answer known without starting a job.
template <typename T> QFuture<T> ready(T value) {
  QPromise<T> promise;
  promise.start();
  promise.addResult(std::move(value));
  promise.finish();
  return promise.future();
}

// Joins action and reason into one sentence, as in "Couldn't save the API key: no keyring is
// running (…).".
Outcome failure(const QString &action, const QKeychain::Job &job) {
  return Outcome{
      false, action + QStringLiteral(": ") +
                 failureReason(job.error() == QKeychain::NoBackendAvailable, job.errorString()) +
                 u'.'};
}

} // namespace

QString failureReason(bool noBackend, const QString &detail) {
  // Without a keyring the bus answers that nothing provides the secret service: say that
  // plainly rather than in D-Bus terms.
  static const QStringList absentService{QStringLiteral("org.freedesktop.secrets"),
                                         QStringLiteral("ServiceUnknown"),
                                         QStringLiteral("not provided by any .service files")};
  // An error without any detail counts as a missing keyring, so the message never ends in an empty
  // reason.
  bool absent = noBackend || detail.trimmed().isEmpty();
  for (const QString &marker : absentService)
    absent = absent || detail.contains(marker, Qt::CaseInsensitive);
  if (absent)
    return QCoreApplication::translate("KeychainStore",
                                       "no keyring is running (such as GNOME Keyring or KWallet)");
  return detail.trimmed();
}

// Trimming comes first, so a newline pasted after the key is dropped, while a tab or line break
// inside it refuses the key. An inner space passes.
std::optional<QString> normalizedKey(const QString &key) {
  const QString trimmed = key.trimmed();
  for (const QChar c : trimmed) {
    if (c.unicode() < 0x20 || c.unicode() > 0x7E)
      return std::nullopt;
  }
  return trimmed;
}

QFuture<std::optional<QString>> get(const QString &account) {
  // The slot's copy of the pointer keeps the promise alive after this function returns, until the
  // job finishes.
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  auto *job = new QKeychain::ReadPasswordJob(service);
  job->setInsecureFallback(false);
  // The job deletes itself once it has finished, so nothing here owns it.
  job->setAutoDelete(true);
  job->setKey(account);
  QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job *finished) {
    std::optional<QString> value;
    if (finished->error() == QKeychain::NoError) {
      const QByteArray bytes = static_cast<QKeychain::ReadPasswordJob *>(finished)->binaryData();
      // Stateless makes a sequence cut off at the end an error instead of input held back for a
      // next call.
      QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      // Decoding happens on conversion to QString, so the type must be spelled out for hasError()
      // below to see the result.
      const QString text = decoder.decode(bytes);
      if (!decoder.hasError())
        value = text;
    }
    promise->addResult(value);
    promise->finish();
  });
  job->start();
  return promise->future();
}

QFuture<Outcome> set(const std::optional<QString> &value, const QString &account) {
  auto promise = std::make_shared<QPromise<Outcome>>();
  if (!value || value->isEmpty()) {
    promise->start();
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(account);
    QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job *finished) {
      // A key that was not there is as good as removed, which makes removal repeatable.
      const bool removed =
          finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound;
      promise->addResult(removed ? Outcome{true, {}}
                                 : failure(QCoreApplication::translate(
                                               "KeychainStore", "Couldn't remove the API key"),
                                           *finished));
      promise->finish();
    });
    job->start();
    return promise->future();
  }
  const std::optional<QString> key = normalizedKey(*value);
  if (!key)
    return ready(Outcome{false, QStringLiteral("The API key contains characters that an API key "
                                               "can't hold (control or non-ASCII characters).")});
  // A value of blanks passes the first test but is empty once trimmed, so it removes the key. The
  // nested call takes the removal branch and goes no deeper.
  if (key->isEmpty())
    return set(std::nullopt, account);
  promise->start();
  // A write replaces the stored item; nothing is deleted first, so a failure keeps the old key.
  auto *job = new QKeychain::WritePasswordJob(service);
  job->setInsecureFallback(false);
  job->setAutoDelete(true);
  job->setKey(account);
  // Stored as binary data, the form in which get() reads it back.
  job->setBinaryData(key->toUtf8());
  QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job *finished) {
    promise->addResult(
        finished->error() == QKeychain::NoError
            ? Outcome{true, {}}
            : failure(QCoreApplication::translate("KeychainStore", "Couldn't save the API key"),
                      *finished));
    promise->finish();
  });
  job->start();
  return promise->future();
}

} // namespace quorvane::KeychainStore
