#pragma once

#include <QString>
#include <QStringList>

namespace quorvane {

// The program's options, read before any window or store exists: --help and --version answer
// and end the process; anything unknown ends it with the usage. The toolkit's own options
// (-platform, -style, …) are let through for QApplication.
class CommandLine {
public:
  enum class Action { Run, ShowHelp, ShowVersion, Fail };

  struct Result {
    Action action = Action::Run;
    // What to print: the help or version text on stdout, the error and usage on stderr.
    QString text;
    int exitCode() const { return action == Action::Fail ? 1 : 0; }
  };

  static Result parse(const QStringList &arguments);
};

} // namespace quorvane
