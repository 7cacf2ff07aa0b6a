#pragma once

#include <QString>

namespace quorvane::StoreCheckStamp {

// The whole-file check of a large store costs a noticeable part of the start. It runs instead
// when the store is closed, and a stamp beside the file records what the checked file looked
// like: an open that finds the file exactly so (the same file, size, modification and change
// times, no journal) need not check it again. Anything that wrote to the file meanwhile changed
// its change time, which no program can set back.

// The stamp's file beside the store.
QString pathFor(const QString &storePath);

// Whether the store is as its stamp describes it. The stamp is removed either way: it speaks for
// one open only, so a run that ends without a close leaves the next open to check.
bool take(const QString &storePath);

// After the last connection to the store closed: checks the file as it now stands, without
// writing to it, and stamps it when the check passed. A journal left beside it (another
// connection still open) or a failed check leaves no stamp. Failures only leave the next open to
// check the file.
void renew(const QString &storePath);

} // namespace quorvane::StoreCheckStamp
