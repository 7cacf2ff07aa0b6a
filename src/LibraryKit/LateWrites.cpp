#include "LateWrites.h"

#include "FileCompleteness.h"
#include "FileSystemError.h"
#include "QuorvaneCore/Log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace quorvane {

namespace {

QString samePathForm(const QString &path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A join reads both files whole; larger ones are left as they are.
constexpr qint64 joinLimit = 512 * 1024 * 1024;

QByteArray readWhole(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw FileSystemError(FileSystemError::Action::open, path, file.errorString());
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw FileSystemError(FileSystemError::Action::read, path, file.errorString());
  return bytes;
}

} // namespace

struct LateWrites::Entry {
  QUuid id;
  QString received; // the path the file had when it was found
  QString now;      // where it lies
  FileState state;  // as the item was made from it, or as joined
  QDeadlineTimer until;
};

LateWrites::LateWrites(QObject *parent) : QObject(parent) {
  connect(&files_, &QFileSystemWatcher::fileChanged, this, &LateWrites::fileChanged);
  expiry_.setSingleShot(true);
  connect(&expiry_, &QTimer::timeout, this, &LateWrites::expire);
}

LateWrites::~LateWrites() {
  qDeleteAll(entries_);
}

void LateWrites::remember(const QUuid &id, const QString &received, const QString &now) {
  if (window_.count() <= 0)
    return;
  const std::optional<FileState> state = FileState::of(now);
  if (!state)
    return;
  Entry *entry = entries_.value(id);
  if (entry) {
    unwatch(entry->now, entry);
  } else {
    entry = new Entry;
    entries_.insert(id, entry);
  }
  *entry = Entry{id, received, now, *state, QDeadlineTimer(window_)};
  byReceived_.insert(samePathForm(received), id);
  watch(now);
  if (!expiry_.isActive())
    expiry_.start(window_);
}

std::optional<LateWrites::Filed> LateWrites::filedFrom(const QString &path) const {
  const QString key = samePathForm(path);
  const Entry *entry = entries_.value(byReceived_.value(key));
  if (!entry || entry->until.hasExpired() || samePathForm(entry->now) == key)
    return std::nullopt;
  return Filed{entry->id, entry->now};
}

LateWrites::Join LateWrites::joinTail(const Filed &filed, const QString &tail) {
  Entry *entry = entries_.value(filed.id);
  // The filed file as the item was made from it: anything else is not this writer's first part.
  if (!entry || FileState::of(filed.now) != entry->state)
    return Join::separate;
  const QFileInfo tailInfo(tail);
  if (!tailInfo.isFile() || tailInfo.size() + entry->state.size > joinLimit)
    return Join::separate;

  const QByteArray first = readWhole(filed.now);
  const QByteArray rest = readWhole(tail);
  QByteArray joined;
  if (rest.size() > first.size() && rest.startsWith(first)) {
    joined = rest; // written again from the start, and further
  } else if (rest.size() > first.size() && std::all_of(rest.cbegin(), rest.cbegin() + first.size(),
                                                       [](char c) { return c == 0; })) {
    joined = first + rest.mid(first.size()); // written at an offset: a hole, then the rest
  } else if (FileCompleteness::startsLikeMedia(rest)) {
    return Join::separate; // a capture of its own under a name used again
  } else {
    joined = first + rest; // the rest alone, appended
  }
  // Joined, it must not be cut short where the first part was whole enough to be imported.
  if (FileCompleteness::checkBytes(joined) == FileCompleteness::Verdict::cutShort)
    return Join::separate;

  QSaveFile out(filed.now);
  if (!out.open(QIODevice::WriteOnly) || out.write(joined) != joined.size() || !out.commit())
    throw FileSystemError(FileSystemError::Action::write, filed.now, out.errorString());
  if (!QFile::remove(tail))
    qCWarning(logImport).noquote() << "The rest of a file joined back stays beside it:" << tail;
  // The joined file is another file at the same place: watched again, as it is now.
  unwatch(filed.now, nullptr);
  if (const std::optional<FileState> state = FileState::of(filed.now))
    entry->state = *state;
  watch(filed.now);
  qCInfo(logImport).noquote() << "Joined the rest of" << tailInfo.fileName() << "back onto"
                              << filed.now;
  return Join::joined;
}

void LateWrites::fileChanged(const QString &path) {
  const QString key = samePathForm(path);
  for (Entry *entry : std::as_const(entries_)) {
    if (samePathForm(entry->now) != key || entry->until.hasExpired())
      continue;
    // A file replaced at the path drops out of the watch: the one there now is watched.
    watch(entry->now);
    const std::optional<FileState> state = FileState::of(entry->now);
    // Gone, or another file (a new capture, found as such): not the item's writer going on.
    if (!state || state->device != entry->state.device || state->inode != entry->state.inode ||
        *state == entry->state)
      continue;
    entry->state = *state;
    // Made again, the item has this window once more for what may still follow.
    entry->until = QDeadlineTimer(window_);
    emit continued(entry->id, entry->now);
  }
}

void LateWrites::expire() {
  qint64 next = -1;
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry *entry = it.value();
    if (entry->until.hasExpired()) {
      unwatch(entry->now, entry);
      if (const QString key = samePathForm(entry->received); byReceived_.value(key) == entry->id)
        byReceived_.remove(key);
      delete entry;
      it = entries_.erase(it);
      continue;
    }
    const qint64 left = entry->until.remainingTime();
    next = next < 0 ? left : std::min(next, left);
    ++it;
  }
  if (next >= 0)
    expiry_.start(int(std::max<qint64>(next, 1)));
}

void LateWrites::watch(const QString &path) {
  if (!files_.files().contains(path))
    files_.addPath(path);
}

void LateWrites::unwatch(const QString &path, const Entry *leaving) {
  const bool others = std::any_of(entries_.cbegin(), entries_.cend(), [&](const Entry *e) {
    return e != leaving && leaving && e->now == path && !e->until.hasExpired();
  });
  if (!others && files_.files().contains(path))
    files_.removePath(path);
}

} // namespace quorvane
