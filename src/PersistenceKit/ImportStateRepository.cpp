#include "ImportStateRepository.h"

#include "AppSettingsRecord.h"
#include "RecordMapping.h"

#include "QuorvaneCore/Log.h"

namespace quorvane {

QByteArray ImportStateRepository::load(const QString &key) const noexcept {
  try {
    const auto record = Records::find<AppSettingsRecord>(stack_.database(), key);
    return record ? record->data : QByteArray();
  } catch (const Error &error) {
    qCWarning(logPersistence) << "Import state could not be read:" << error.message();
  } catch (const std::exception &error) {
    qCWarning(logPersistence) << "Import state could not be read:" << error.what();
  }
  return {};
}

void ImportStateRepository::store(const QString &key, const QByteArray &bytes) {
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    auto record = Records::find<AppSettingsRecord>(db, key);
    if (!record) {
      if (!bytes.isEmpty())
        Records::insert(db, AppSettingsRecord::create(key, bytes));
      return;
    }
    if (record->data == bytes)
      return;
    record->data = bytes;
    record->modifiedDate = QDateTime::currentDateTimeUtc();
    Records::update(db, *record);
  });
}

QByteArray ImportStateRepository::loadQueue() const noexcept {
  return load(queueKey);
}

void ImportStateRepository::saveQueue(const QByteArray &bytes) {
  store(queueKey, bytes);
}

bool ImportStateRepository::rebuildPending() const noexcept {
  return load(rebuildKey) == "1";
}

void ImportStateRepository::setRebuildPending(bool pending) {
  stack_.transaction([&] {
    store(rebuildKey, pending ? QByteArray("1") : QByteArray("0"));
    store(rebuiltKey, QByteArray("0"));
  });
}

int ImportStateRepository::rebuiltCount() const noexcept {
  return load(rebuiltKey).toInt();
}

void ImportStateRepository::addRebuilt(int count) {
  stack_.transaction(
      [&] { store(rebuiltKey, QByteArray::number(load(rebuiltKey).toInt() + count)); });
}

} // namespace quorvane
