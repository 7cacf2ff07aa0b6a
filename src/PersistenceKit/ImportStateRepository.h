#pragma once

#include "PersistenceStack.h"

#include <QByteArray>
#include <QString>

namespace quorvane {

// What the import road keeps in the store beside the settings document, so that it survives
// any stop of the process: the files found and not yet imported (as the bytes the caller
// gives), and whether a rebuild from the library's originals is still to be finished. Each
// write is one transaction; a write inside the caller's transaction joins it.
class ImportStateRepository {
public:
  explicit ImportStateRepository(PersistenceStack &stack) : stack_(stack) {}

  static inline const QString queueKey = QStringLiteral("importQueue");
  static inline const QString rebuildKey = QStringLiteral("rebuildFromOriginals");
  static inline const QString rebuiltKey = QStringLiteral("rebuiltFromOriginals");

  // Empty when nothing was stored or it cannot be read (logged). Never throws.
  QByteArray loadQueue() const noexcept;
  void saveQueue(const QByteArray &bytes); // throws StoreError

  bool rebuildPending() const noexcept;
  // Starts or ends a rebuild; either way its count of items made starts again from 0.
  void setRebuildPending(bool pending); // throws StoreError
  // The items a rebuild made so far, over every start it took: each item adds itself in its
  // own transaction, so a stopped rebuild resumes with the right count.
  int rebuiltCount() const noexcept;
  void addRebuilt(int count); // throws StoreError

private:
  QByteArray load(const QString &key) const noexcept;
  void store(const QString &key, const QByteArray &bytes);

  PersistenceStack &stack_;
};

} // namespace quorvane
