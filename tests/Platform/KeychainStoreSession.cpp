// Runs under tests/support/session --keyring (a private D-Bus session with an unlocked
// gnome-keyring), and once more with no reachable session bus (QUORVANE_KEYCHAIN_EXPECT=none).
#include "Platform/KeychainStore.h"
#include "TempHome.h"

#include <QDirIterator>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QProcess>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Runs a local event loop until the future is done, so that work needing this thread's events can
// go on. After 30 seconds the loop ends anyway and the expectation below records a failure.
template <typename T> T await(const QFuture<T> &future) {
  if (!future.isFinished()) {
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    // Connected before setFuture, so that the finished signal cannot be missed. The timer has the
    // loop as its context and goes away with it when the future is done earlier.
    QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
      loop.exec();
  }
  EXPECT_TRUE(future.isFinished());
  return future.result();
}

// Decides which of the two fixtures runs: one skips when this is true, the other when it is false.
bool noServiceExpected() {
  return qEnvironmentVariable("QUORVANE_KEYCHAIN_EXPECT") == "none";
}

// Items of our service as the secret service itself lists them.
int storedItemCount() {
  // Counts over every account of the service, not just one. A tool that cannot start leaves no
  // output and counts as 0, which is why a check for 1 comes before the check for 0 in the test
  // below.
  QProcess tool;
  tool.setProcessChannelMode(QProcess::MergedChannels);
  tool.start(QStringLiteral("secret-tool"), {QStringLiteral("search"), QStringLiteral("--all"),
                                             QStringLiteral("server"), KeychainStore::service});
  tool.waitForFinished(30000);
  return int(QString::fromUtf8(tool.readAll()).count(QStringLiteral("secret = ")));
}

class KeychainStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (noServiceExpected())
      GTEST_SKIP() << "no secret service in this run";
    // The keyring outlives a single test, so the account is emptied first; otherwise a key left by
    // an earlier test would be read by the next.
    ASSERT_TRUE(await(KeychainStore::set(std::nullopt, KeychainStore::anthropicAccount)));
  }
};

TEST_F(KeychainStoreTest, SetReplaceGetAndClear) {
  const QString account = KeychainStore::anthropicAccount;
  EXPECT_EQ(await(KeychainStore::get(account)), std::nullopt);

  // Blanks and line ends around the key are cut off before it is stored, as happens when a key is
  // pasted.
  ASSERT_TRUE(await(KeychainStore::set(QStringLiteral("  sk-first-key\n"), account)));
  EXPECT_EQ(await(KeychainStore::get(account)), QStringLiteral("sk-first-key"));

  const KeychainStore::Outcome replaced =
      await(KeychainStore::set(QStringLiteral("sk-second-key"), account));
  ASSERT_TRUE(replaced) << replaced.message.toStdString();
  EXPECT_EQ(await(KeychainStore::get(account)), QStringLiteral("sk-second-key"));
  // Still one item after two saves: the second replaced the first instead of being added beside
  // it.
  EXPECT_EQ(storedItemCount(), 1);

  // Saving nothing (absent, empty or blank) removes the key; removing it twice is no error.
  for (const std::optional<QString> &nothing :
       {std::optional<QString>(), std::optional<QString>(QString()),
        std::optional<QString>(QStringLiteral("   "))}) {
    // Stored anew in each round, so that every form of "nothing" has a key to remove.
    ASSERT_TRUE(await(KeychainStore::set(QStringLiteral("sk-again"), account)));
    EXPECT_TRUE(await(KeychainStore::set(nothing, account)));
    EXPECT_EQ(await(KeychainStore::get(account)), std::nullopt);
  }
  EXPECT_TRUE(await(KeychainStore::set(std::nullopt, account)));
  EXPECT_EQ(storedItemCount(), 0);
}

TEST_F(KeychainStoreTest, KeysWithControlOrNonAsciiCharactersAreNotStored) {
  const QString account = KeychainStore::anthropicAccount;
  ASSERT_TRUE(await(KeychainStore::set(QStringLiteral("sk-good"), account)));
  // The refused characters sit inside the keys, where trimming the ends cannot take them away.
  for (const QString &bad : {QStringLiteral("sk-\x01-key"), QStringLiteral("sk-key\r\nX-Evil: 1"),
                             QStringLiteral("sk-kéy")}) {
    const KeychainStore::Outcome outcome = await(KeychainStore::set(bad, account));
    EXPECT_FALSE(outcome);
    EXPECT_FALSE(outcome.message.isEmpty());
    // The old key is kept.
    EXPECT_EQ(await(KeychainStore::get(account)), QStringLiteral("sk-good"));
  }
}

TEST_F(KeychainStoreTest, OtherAccountsAndInvalidTextReadAsAbsent) {
  EXPECT_EQ(await(KeychainStore::get(QStringLiteral("never-written"))), std::nullopt);

  // Bytes that are not UTF-8, written past the store.
  auto *job = new QKeychain::WritePasswordJob(KeychainStore::service);
  job->setKey(QStringLiteral("binary-account"));
  job->setBinaryData(QByteArray("\xff\xfe\x80", 3));
  // start() returns before the write is done, so a loop waits for the finished signal, connected
  // beforehand.
  QEventLoop loop;
  QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job->start();
  loop.exec();
  // The job deletes itself after finishing, by Qt's deferred deletion, so its error is read here,
  // before another event loop runs.
  ASSERT_EQ(job->error(), QKeychain::NoError) << job->errorString().toStdString();
  EXPECT_EQ(await(KeychainStore::get(QStringLiteral("binary-account"))), std::nullopt);
  // SetUp empties only the Anthropic account. Left behind, this item would be counted by
  // storedItemCount() and spoil its expected numbers when tests are repeated or shuffled.
  EXPECT_TRUE(await(KeychainStore::set(std::nullopt, QStringLiteral("binary-account"))));
}

// Without a keyring the bus answers in D-Bus terms; the user reads that no keyring runs.
TEST(KeychainStoreText, AMissingKeyringIsSaidPlainly) {
  const QString plain = QStringLiteral("no keyring is running (such as GNOME Keyring or KWallet)");
  EXPECT_EQ(KeychainStore::failureReason(
                false, QStringLiteral("The name org.freedesktop.secrets was not provided by any "
                                      ".service files")),
            plain);
  EXPECT_EQ(KeychainStore::failureReason(
                false, QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")),
            plain);
  // Empty text gives the plain sentence whatever the flag says; any other reason is passed on with
  // its ends trimmed, as "Access denied " shows.
  EXPECT_EQ(KeychainStore::failureReason(true, QString()), plain);
  EXPECT_EQ(KeychainStore::failureReason(false, QString()), plain);
  EXPECT_EQ(KeychainStore::failureReason(false, QStringLiteral("Access denied ")),
            QStringLiteral("Access denied"));
}

class KeychainStoreNoServiceTest : public quorvane::test::QuorvaneTest {
protected:
  void SetUp() override {
    if (!noServiceExpected())
      GTEST_SKIP() << "a secret service runs in this run";
  }
};

// With no service to reach, saving and clearing must both fail in words meant for the user: the
// message names neither the key nor a D-Bus name. Reading does not report the failure but gives
// nullopt, as for a key never saved.
TEST_F(KeychainStoreNoServiceTest, SavingAndClearingFailWithAMessageAndWriteNoFile) {
  const QString secret = QStringLiteral("sk-must-not-land-on-disk");
  const KeychainStore::Outcome saved =
      await(KeychainStore::set(secret, KeychainStore::anthropicAccount));
  EXPECT_FALSE(saved);
  EXPECT_TRUE(saved.message.startsWith(QStringLiteral("Couldn't save the API key: ")))
      << saved.message.toStdString();
  EXPECT_FALSE(saved.message.contains(secret));
  EXPECT_FALSE(saved.message.contains(QStringLiteral("org.freedesktop")))
      << saved.message.toStdString();

  const KeychainStore::Outcome cleared =
      await(KeychainStore::set(std::nullopt, KeychainStore::anthropicAccount));
  EXPECT_FALSE(cleared);
  EXPECT_TRUE(cleared.message.startsWith(QStringLiteral("Couldn't remove the API key: ")));
  EXPECT_EQ(await(KeychainStore::get(KeychainStore::anthropicAccount)), std::nullopt);

  // No plain-text copy anywhere under the private home and XDG folders.
  for (const QString &root : {qEnvironmentVariable("HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"),
                              qEnvironmentVariable("XDG_DATA_HOME"), temp.root()}) {
    // Hidden is needed to look into dot files and dot folders such as .config, which the iterator
    // would otherwise pass over.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile file(it.next());
      // A file that cannot be opened stops the test, as nothing could be said about its content.
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
    }
  }
}

} // namespace
