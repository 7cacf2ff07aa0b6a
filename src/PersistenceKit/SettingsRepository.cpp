#include "SettingsRepository.h"

#include "AppSettingsRecord.h"
#include "RecordMapping.h"

#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/Uuid.h"

#include <QDir>
#include <QFileInfo>

namespace quorvane {

namespace {

bool containsFolded(const QList<QString> &list, const QString &value) {
  for (const QString &entry : list)
    if (entry.compare(value, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

} // namespace

QList<QString> SettingsRepository::upgradedImportFileTypes(QList<QString> types) {
  // Documents written before video import lack "mov": add the video types they miss, but
  // never a second spelling of a type already listed.
  if (types.contains(QStringLiteral("mov")))
    return types;
  for (const QString &video : {QStringLiteral("mov"), QStringLiteral("mp4")})
    if (!containsFolded(types, video))
      types.append(video);
  return types;
}

SettingsData SettingsRepository::load() const noexcept {
  try {
    const auto record = Records::find<AppSettingsRecord>(stack_.database(), settingsKey);
    if (!record || record->data.isEmpty())
      return SettingsData();
    // One wrongly typed value costs its own section, never the others (the AI usage count
    // among them); save() keeps the stored bytes aside before replacing them.
    QList<SettingsDecodingError> broken;
    SettingsData settings = SettingsData::fromJsonBytesBySection(record->data, &broken);
    for (const SettingsDecodingError &error : std::as_const(broken))
      qCWarning(logPersistence) << "A settings section could not be read; using its defaults:"
                                << error.message();
    settings.capture.importFileTypes = upgradedImportFileTypes(settings.capture.importFileTypes);
    return settings;
  } catch (const Error &error) {
    qCWarning(logPersistence) << "Settings could not be read; using defaults:" << error.message();
  } catch (const std::exception &error) {
    qCWarning(logPersistence) << "Settings could not be read; using defaults:" << error.what();
  }
  return SettingsData();
}

void SettingsRepository::save(const SettingsData &settings) {
  const QByteArray bytes = settings.toJsonBytes();
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    auto record = Records::find<AppSettingsRecord>(db, settingsKey);
    if (!record) {
      Records::insert(db, AppSettingsRecord::create(settingsKey, bytes));
      return;
    }
    if (!record->data.isEmpty()) {
      bool readable = true;
      try {
        SettingsData::fromJsonBytes(record->data);
      } catch (const std::exception &) {
        readable = false;
      }
      if (!readable) {
        const std::int64_t millis = QDateTime::currentMSecsSinceEpoch();
        QString key;
        for (std::int64_t n = millis;; ++n) {
          key = undecodablePrefix + QString::number(n);
          if (!Records::find<AppSettingsRecord>(db, key))
            break;
        }
        Records::insert(db, AppSettingsRecord::create(key, record->data));
        qCWarning(logPersistence) << "Kept unreadable settings under" << key;
      }
    }
    record->data = bytes;
    record->modifiedDate = QDateTime::currentDateTimeUtc();
    Records::update(db, *record);
  });
}

QString SettingsRepository::normalizedFolderPath(const QString &path) {
  if (path.isEmpty())
    return QString();
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

std::optional<WatchedFolder> SettingsRepository::watchedFolder(const QString &displayPath) const {
  const QString normal = normalizedFolderPath(displayPath);
  if (normal.isEmpty())
    return std::nullopt;
  return Records::fetchOne<WatchedFolder>(stack_.database(),
                                          QStringLiteral("WHERE displayPath = ?"), normal);
}

std::optional<WatchedFolder> SettingsRepository::watchedFolder(const QUuid &id) const {
  return Records::find<WatchedFolder>(stack_.database(), id);
}

WatchedFolder SettingsRepository::addWatchedFolder(const QString &displayPath,
                                                   const QByteArray &bookmarkData,
                                                   bool importExisting) {
  const QString normal = normalizedFolderPath(displayPath);
  if (normal.isEmpty())
    throw StoreError(StoreError::Kind::invalidInput,
                     QCoreApplication::translate("SettingsRepository", "the folder has no path"));
  return stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    if (auto found =
            Records::fetchOne<WatchedFolder>(db, QStringLiteral("WHERE displayPath = ?"), normal)) {
      found->isActive = true;
      found->bookmarkData = bookmarkData;
      Records::update(db, *found);
      return *found;
    }
    const WatchedFolder folder =
        WatchedFolder::create(newUuid(), normal, bookmarkData, importExisting);
    Records::insert(db, folder);
    return folder;
  });
}

QList<WatchedFolder> SettingsRepository::activeWatchedFolders() const {
  return Records::fetch<WatchedFolder>(
      stack_.database(), QStringLiteral("WHERE isActive = 1 ORDER BY addedDate, rowid"));
}

void SettingsRepository::removeWatchedFolder(const QUuid &id) {
  stack_.transaction([&] {
    if (!Records::remove<WatchedFolder>(stack_.database(), id))
      throw StoreError(StoreError::Kind::notFound, uuidString(id));
  });
}

std::optional<WatchedFolder>
SettingsRepository::updateWatchedFolder(const QUuid &id,
                                        const std::function<void(WatchedFolder &)> &mutator) {
  return stack_.transaction([&]() -> std::optional<WatchedFolder> {
    SqliteDatabase &db = stack_.database();
    auto folder = Records::find<WatchedFolder>(db, id);
    if (!folder)
      return std::nullopt;
    const QString path = folder->displayPath;
    mutator(*folder);
    folder->id = id;
    folder->displayPath = path;
    Records::update(db, *folder);
    return folder;
  });
}

} // namespace quorvane
