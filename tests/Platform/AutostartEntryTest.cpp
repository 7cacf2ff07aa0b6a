/*
 * Checks the desktop entry that starts the program at login: its place, its content, when it
 * counts as enabled and what a failed write reports. Quoting is tested as a round trip: enable
 * writes a program path, execValue fetches the raw Exec text, and programFromExec decodes it
 * independently, which must give the path back. The entry file itself is what links one call to
 * the next.
 */
#include "Platform/AutostartEntry.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// The Exec= value of the entry's main group.
QString execValue(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  // Takes the first Exec= line without tracking groups, so it relies on the main group coming
  // first. The result is empty if there is no such line.
  for (const QByteArray &raw : file.readAll().split('\n'))
    if (raw.startsWith("Exec="))
      return QString::fromUtf8(raw.mid(5));
  return {};
}

// Reads one quoted Exec argument back as a desktop's launcher does: string escapes first, then
// the quoting rule, then field codes.
QString programFromExec(const QString &value) {
  // Two layers of escaping are undone, the outer one first. A backslash in the path stands as four
  // in the file: this pass makes them two, and the loop below makes them one.
  QString unescaped;
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] == u'\\' && i + 1 < value.size() && value[i + 1] == u'\\') {
      unescaped += u'\\';
      ++i;
    } else {
      unescaped += value[i];
    }
  }
  EXPECT_TRUE(unescaped.startsWith(u'"') && unescaped.endsWith(u'"')) << value.toStdString();
  // Drops the enclosing quotes, leaving the text between them.
  const QString inner = unescaped.mid(1, unescaped.size() - 2);
  QString program;
  for (qsizetype i = 0; i < inner.size(); ++i) {
    if (inner[i] == u'\\' && i + 1 < inner.size()) {
      // Inside the quotes a backslash makes the next character literal, so \$ gives $. The
      // increment steps past that character, so it is not read again as an escape.
      program += inner[++i];
    } else if (inner[i] == u'%' && i + 1 < inner.size() && inner[i + 1] == u'%') {
      // A doubled percent sign stands for one, since a single one would begin a field code: 100%%
      // sure reads back as 100% sure.
      program += u'%';
      ++i;
    } else {
      // A bare quote would end the argument early for a launcher.
      EXPECT_NE(inner[i], u'"') << "unescaped quote in " << value.toStdString();
      program += inner[i];
    }
  }
  return program;
}

// Each case in its own home.
class AutostartEntryTest : public test::QuorvaneTest {};

} // namespace

TEST_F(AutostartEntryTest, SitsInTheUsersAutostartFolder) {
  EXPECT_EQ(AutostartEntry::defaultPath(),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                "/autostart/com.quorvane.app.desktop");
}

TEST_F(AutostartEntryTest, EnableWritesAnEntryThatStartsTheProgramAndDisableRemovesIt) {
  const QString path = AutostartEntry::defaultPath();
  EXPECT_FALSE(AutostartEntry::isEnabled(path));
  // Removing an entry that is not there is no failure.
  EXPECT_TRUE(AutostartEntry::disable(path));

  // The paths cover spaces, a percent sign, and the four characters that need a backslash inside
  // quotes: the quote, dollar, backtick and backslash. Each round writes over the previous entry,
  // so enabling twice must also work.
  for (const QString &program :
       {QStringLiteral("/opt/My Apps/quorvane"), QStringLiteral("/opt/100% sure/quor vane"),
        QStringLiteral("/opt/odd \"$HOME\" `x` back\\slash/quorvane")}) {
    SCOPED_TRACE(program.toStdString());
    const AutostartEntry::Outcome written = AutostartEntry::enable("Quorvane", program, path);
    ASSERT_TRUE(written) << written.message.toStdString();
    EXPECT_TRUE(AutostartEntry::isEnabled(path));
    EXPECT_EQ(programFromExec(execValue(path)), program);
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
  EXPECT_TRUE(text.contains("\nType=Application\n"));
  EXPECT_TRUE(text.contains("\nName=Quorvane\n"));
  file.close();
  // No temporary file is left beside the entry.
  EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);

  ASSERT_TRUE(AutostartEntry::disable(path));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(AutostartEntry::isEnabled(path));
}

TEST_F(AutostartEntryTest, AHiddenOrSwitchedOffEntryCountsAsOff) {
  const QString path = AutostartEntry::defaultPath();
  // The rows are written by hand without enable, so the folder has to be made here.
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Keys count only inside the main group, and spaces around the equals sign are allowed. When the
  // main group appears twice, the later value wins, so false followed by true is enabled.
  const struct {
    const char *text;
    bool enabled;
  } cases[] = {
      {"[Desktop Entry]\nType=Application\nExec=x\n", true},
      {"[Desktop Entry]\nType=Application\nHidden=true\nExec=x\n", false},
      {"[Desktop Entry]\nHidden = true\n", false},
      {"[Desktop Entry]\nHidden=false\n", true},
      {"[Desktop Entry]\nExec=x\n[Desktop Action New]\nHidden=true\n", true},
      // GNOME's switch in its startup applications turns an entry off without removing it.
      {"[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=true\n", true},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n[Desktop Entry]\n"
       "X-GNOME-Autostart-enabled=true\n",
       true},
      {"[Desktop Entry]\nExec=x\n[Other]\nX-GNOME-Autostart-enabled=false\n", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.text);
    // Closing flushes the text to the file before isEnabled reads it.
    file.close();
    EXPECT_EQ(AutostartEntry::isEnabled(path), c.enabled);
  }
}

TEST_F(AutostartEntryTest, AFailedWriteSaysWhyAndLeavesNoEntry) {
  // The autostart folder's place is taken by a file: nothing can be written below it.
  const QString path = AutostartEntry::defaultPath();
  const QString folder = QFileInfo(path).absolutePath();
  // Only the parent is created, so that the folder's own name is still free for the blocking file.
  QDir().mkpath(QFileInfo(folder).absolutePath());
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  const AutostartEntry::Outcome outcome = AutostartEntry::enable("Quorvane", "/usr/bin/q", path);
  EXPECT_FALSE(outcome);
  EXPECT_FALSE(outcome.message.isEmpty());
  EXPECT_FALSE(AutostartEntry::isEnabled(path));
  QFile::remove(folder);
}
