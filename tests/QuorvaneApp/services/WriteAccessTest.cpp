#include "QuorvaneApp/services/WriteAccess.h"

#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvane;

namespace {

bool makeFile(const QString &path, QFile::Permissions permissions) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  file.write("x");
  file.close();
  return file.setPermissions(permissions);
}

// The answer of WriteAccess::problem for a user whom file permissions stop: a root test asks
// from a child that runs as "nobody" and owns the folder (but not the files root made in it).
QString problemAsOrdinaryUser(const QString &folder, const QString &store) {
  const struct passwd *nobody = ::getpwnam("nobody");
  const bool root = ::geteuid() == 0;
  if (root) {
    if (!nobody)
      return QStringLiteral("(no user nobody)");
    // Every folder on the way must be passable for that user.
    for (QString path = QFileInfo(folder).absolutePath(); path != QStringLiteral("/");
         path = QFileInfo(path).absolutePath())
      if (!(QFileInfo(path).permissions() & QFileDevice::ExeOther))
        ::chmod(QFile::encodeName(path).constData(), 0755);
    ::chown(QFile::encodeName(folder).constData(), nobody->pw_uid, nobody->pw_gid);
    ::chown(QFile::encodeName(store).constData(), nobody->pw_uid, nobody->pw_gid);
  }
  int pipe[2];
  if (::pipe(pipe) != 0)
    return QStringLiteral("(no pipe)");
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
                 ::setuid(nobody->pw_uid) != 0))
      ::_exit(3);
    const QByteArray answer =
        WriteAccess::problem(store, folder).value_or(QStringLiteral("(none)")).toUtf8();
    [[maybe_unused]] const auto written = ::write(pipe[1], answer.constData(), answer.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  QByteArray answer;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, n);
  ::close(pipe[0]);
  ::waitpid(child, nullptr, 0);
  return QString::fromUtf8(answer);
}

} // namespace

TEST(WriteAccess, JournalFilesTheStoreCannotWriteStopImportsWithWhatToDo) {
  test::TempHome temp;
  const QString folder = temp.path(QStringLiteral("lib"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString store = folder + QStringLiteral("/Library.store");
  const auto readWrite = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
  const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
  ASSERT_TRUE(makeFile(store, readWrite));
  EXPECT_EQ(problemAsOrdinaryUser(folder, store), QStringLiteral("(none)"));

  // Left behind read-only by a run against a read-only store, owned by someone else, so they
  // could not be repaired at open.
  ASSERT_TRUE(makeFile(store + QStringLiteral("-shm"), readOnly));
  const QString shm = problemAsOrdinaryUser(folder, store);
  EXPECT_TRUE(shm.contains(QStringLiteral("shared-memory file ") + store +
                           QStringLiteral("-shm is read-only")))
      << shm.toStdString();
  EXPECT_TRUE(shm.contains(QStringLiteral("delete that file"))) << shm.toStdString();

  ASSERT_TRUE(makeFile(store + QStringLiteral("-wal"), readOnly));
  const QString wal = problemAsOrdinaryUser(folder, store);
  EXPECT_TRUE(
      wal.contains(QStringLiteral("journal ") + store + QStringLiteral("-wal is read-only")))
      << wal.toStdString();
  EXPECT_TRUE(wal.contains(QStringLiteral("do not delete it"))) << wal.toStdString();
}
