/*
 * Checks that one holder at a time can lock a library, that others can read the holder's address,
 * and that the lock goes when its holder does. Rival openers are tried both in this process and in
 * forked children, which report through their exit codes.
 */
#include "PersistenceKit/LibraryLock.h"

#include "TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace quorvane;

namespace {

class LibraryLockTest : public test::QuorvaneTest {
protected:
  QString store() const { return temp.path(QStringLiteral("lib/Library.store")); }
  void SetUp() override { ASSERT_TRUE(QDir().mkpath(temp.path(QStringLiteral("lib")))); }
};

// What a second process finds: 0 held, 1 busy with the address, 2 anything else.
int probeFromAnotherProcess(const QString &store, const QString &expectedAddress) {
  // The child leaves through _exit, so it never returns into the test run it was copied from or
  // runs the parent's cleanup.
  const pid_t child = ::fork();
  if (child == 0) {
    LibraryLock other(store);
    if (other.isHeld())
      ::_exit(0);
    ::_exit(other.isBusy() && other.holderAddress() == expectedAddress ? 1 : 2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal gives -1, which matches none of the codes above.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(LibraryLockTest, OneHolderPerLibraryWhoSaysWhereItCanBeReached) {
  {
    LibraryLock first(store());
    ASSERT_TRUE(first.isHeld()) << first.problem().toStdString();
    EXPECT_EQ(first.lockPath(), store() + QStringLiteral(".lock"));
    first.setAddress(QStringLiteral("/tmp/elsewhere/quorvane-socket"));

    // Another process, and another open in this one, find the library taken.
    EXPECT_EQ(probeFromAnotherProcess(store(), QStringLiteral("/tmp/elsewhere/quorvane-socket")),
              1);
    // Checked apart from the fork because some kinds of file lock do not conflict within one
    // process.
    LibraryLock second(store());
    EXPECT_FALSE(second.isHeld());
    EXPECT_TRUE(second.isBusy());
    EXPECT_EQ(second.holderAddress(), QStringLiteral("/tmp/elsewhere/quorvane-socket"));
    second.setAddress(QStringLiteral("ignored")); // only the holder writes
    EXPECT_EQ(first.holderAddress(), QStringLiteral("/tmp/elsewhere/quorvane-socket"));
  }
  // Released with its holder; the file stays for the next one.
  EXPECT_TRUE(QFile::exists(store() + QStringLiteral(".lock")));
  // The address plays no part here: a probe that gets the lock exits with 0 first.
  EXPECT_EQ(probeFromAnotherProcess(store(), QString()), 0);
  LibraryLock next(store());
  EXPECT_TRUE(next.isHeld());
}

TEST_F(LibraryLockTest, AHolderThatEndsWithoutCleaningUpLeavesTheLibraryFree) {
  const pid_t child = ::fork();
  if (child == 0) {
    LibraryLock held(store());
    held.setAddress(QStringLiteral("gone"));
    ::_exit(held.isHeld() ? 0 : 1); // no destructor runs, as after a kill
  }
  int status = 0;
  // The child must have ended before the lock is tried again.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  LibraryLock after(store());
  EXPECT_TRUE(after.isHeld());
}

TEST_F(LibraryLockTest, AnUnwritableFolderIsAProblemNotABusyLibrary) {
  // SetUp() makes only "lib", so this folder does not exist.
  LibraryLock nowhere(temp.path(QStringLiteral("missing/Library.store")));
  EXPECT_FALSE(nowhere.isHeld());
  EXPECT_FALSE(nowhere.isBusy());
  EXPECT_FALSE(nowhere.problem().isEmpty());
  EXPECT_EQ(nowhere.holderAddress(), QString());
}
