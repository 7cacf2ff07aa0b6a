#pragma once

namespace quorvane {

class PersistenceStack;

// How long Recently Deleted keeps an item, as its list and every delete confirmation count.
namespace DeletedRetention {
// The days a deleted item stays recoverable by the store's setting (the default without a
// store or for a negative value, as the purge does).
int days(PersistenceStack *store);
} // namespace DeletedRetention

} // namespace quorvane
