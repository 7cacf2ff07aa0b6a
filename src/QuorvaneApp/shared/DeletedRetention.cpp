#include "QuorvaneApp/shared/DeletedRetention.h"

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SettingsRepository.h"

#include <algorithm>
#include <cstdint>

namespace quorvane {

int DeletedRetention::days(PersistenceStack *store) {
  if (!store)
    return int(ScreenshotRepository::defaultRetentionDays);
  const std::int64_t stored = SettingsRepository(*store).load().storage.recentlyDeletedDays;
  // The purge treats a negative retention as the default; so do the rows.
  return stored >= 0 ? int(std::min<std::int64_t>(stored, 36500))
                     : int(ScreenshotRepository::defaultRetentionDays);
}

} // namespace quorvane
