#include "QuorvaneApp/app/CommandLine.h"

#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/BuildInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace quorvane {

namespace {

// Options QGuiApplication and QApplication take out of argv themselves.
struct ToolkitOption {
  const char *name;
  bool takesValue;
};
constexpr ToolkitOption toolkitOptions[] = {
    {"platform", true},      {"platformpluginpath", true},
    {"platformtheme", true}, {"plugin", true},
    {"qmljsdebugger", true}, {"qwindowgeometry", true},
    {"qwindowicon", true},   {"qwindowtitle", true},
    {"display", true},       {"geometry", true},
    {"style", true},         {"stylesheet", true},
    {"session", true},       {"name", true},
    {"title", true},         {"reverse", false},
    {"widgetcount", false},  {"nograb", false},
    {"dograb", false},       {"sync", false},
};

} // namespace

CommandLine::Result CommandLine::parse(const QStringList &arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QCoreApplication::translate(
          "CommandLine", "%1: a searchable library of your screenshots and screen recordings.")
          .arg(BrandConfig::productName));
  // Our own help and version options: the stock ones add --help-all, which lists the
  // toolkit's options and needs the application object.
  const QCommandLineOption help(
      {QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
      QCoreApplication::translate("CommandLine", "Show these options and exit."));
  const QCommandLineOption version(
      {QStringLiteral("v"), QStringLiteral("version")},
      QCoreApplication::translate("CommandLine", "Show the version and exit."));
  parser.addOption(help);
  parser.addOption(version);
  // Single-dash long names such as -platform are the toolkit's form.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const ToolkitOption &option : toolkitOptions) {
    QCommandLineOption toolkit(QString::fromLatin1(option.name));
    if (option.takesValue)
      toolkit.setValueName(QStringLiteral("value"));
    toolkit.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(toolkit);
  }

  const QString program =
      arguments.isEmpty() ? QStringLiteral("quorvane") : QFileInfo(arguments.first()).fileName();
  QStringList withProgram = arguments;
  if (withProgram.isEmpty())
    withProgram << program;
  // Without an application object the usage line has no program name of its own; with one, it
  // has the path the program was started by. Either way it names the program alone.
  const auto usage = [&parser, &program] {
    QString text = parser.helpText();
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    QString usageLine = text.left(lineEnd);
    const QString startedAs = QCoreApplication::instance() ? QCoreApplication::arguments().value(0)
                                                           : QStringLiteral("<executable_name>");
    if (!startedAs.isEmpty())
      usageLine.replace(startedAs, program);
    return usageLine + text.mid(lineEnd);
  };

  if (!parser.parse(withProgram))
    return {Action::Fail, parser.errorText() + QLatin1Char('\n') + usage()};
  if (parser.isSet(help))
    return {Action::ShowHelp, usage()};
  if (parser.isSet(version))
    return {Action::ShowVersion,
            QStringLiteral("%1 %2\n").arg(BrandConfig::productName, BuildInfo::version())};
  if (!parser.positionalArguments().isEmpty())
    return {Action::Fail,
            QCoreApplication::translate("CommandLine", "Unexpected argument '%1'.\n%2")
                .arg(parser.positionalArguments().first(), usage())};
  return {};
}

} // namespace quorvane
