/*
 * Checks how CommandLine::parse turns an argument list into an action, an exit code and a text to
 * print. A table of argument lists covers the action and exit code, and a second test looks into
 * the text of the version, help and failure results. Both pass literal lists straight to parse, so
 * neither needs a QApplication or depends on the other.
 */
#include "QuorvaneApp/app/CommandLine.h"

#include "QuorvaneCore/BuildInfo.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, AnswersHelpVersionAndRejectsTheUnknown) {
  // The empty list has a row of its own: parse must answer Run even without a program name.
  const struct {
    QStringList arguments;
    Action action;
    int exitCode;
  } cases[] = {
      {{QStringLiteral("quorvane")}, Action::Run, 0},
      {{}, Action::Run, 0},
      {{QStringLiteral("quorvane"), QStringLiteral("--help")}, Action::ShowHelp, 0},
      {{QStringLiteral("quorvane"), QStringLiteral("-h")}, Action::ShowHelp, 0},
      {{QStringLiteral("quorvane"), QStringLiteral("--version")}, Action::ShowVersion, 0},
      {{QStringLiteral("quorvane"), QStringLiteral("-v")}, Action::ShowVersion, 0},
      {{QStringLiteral("quorvane"), QStringLiteral("--bogus")}, Action::Fail, 1},
      {{QStringLiteral("quorvane"), QStringLiteral("-x")}, Action::Fail, 1},
      {{QStringLiteral("quorvane"), QStringLiteral("stray")}, Action::Fail, 1},
      // The toolkit's own options reach QApplication untouched.
      {{QStringLiteral("quorvane"), QStringLiteral("-platform"), QStringLiteral("offscreen")},
       Action::Run,
       0},
      {{QStringLiteral("quorvane"), QStringLiteral("-style=Fusion"), QStringLiteral("-reverse")},
       Action::Run,
       0},
  };
  for (const auto &c : cases) {
    // EXPECT lets the loop go on after a failure, so the trace tells which row failed.
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    const CommandLine::Result result = CommandLine::parse(c.arguments);
    EXPECT_EQ(result.action, c.action);
    EXPECT_EQ(result.exitCode(), c.exitCode);
  }
}

TEST(CommandLine, TextsNameTheVersionAndTheUsage) {
  const auto version =
      CommandLine::parse({QStringLiteral("/usr/bin/quorvane"), QStringLiteral("-v")});
  EXPECT_EQ(version.text, QStringLiteral("Quorvane %1\n").arg(BuildInfo::version()));
  // With an empty version the comparison above would still hold, both sides reading "Quorvane "
  // and a newline.
  EXPECT_FALSE(BuildInfo::version().isEmpty());

  const auto help = CommandLine::parse({QStringLiteral("/usr/bin/quorvane"), QStringLiteral("-h")});
  EXPECT_TRUE(help.text.contains(QStringLiteral("--version"))) << help.text.toStdString();
  // Options meant for the toolkit are let through by parse but not advertised in the help.
  EXPECT_FALSE(help.text.contains(QStringLiteral("platform"))) << help.text.toStdString();

  const auto unknown =
      CommandLine::parse({QStringLiteral("quorvane"), QStringLiteral("--no-such-thing")});
  EXPECT_TRUE(unknown.text.contains(QStringLiteral("no-such-thing")));
  EXPECT_TRUE(unknown.text.contains(QStringLiteral("Usage:")));
}

} // namespace
} // namespace quorvane::test
