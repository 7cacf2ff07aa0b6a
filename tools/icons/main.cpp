// Writes the application's theme icons into a hicolor tree:
//   quorvane-icons <folder>  →  <folder>/scalable/apps/<id>.svg and <folder>/<n>x<n>/apps/<id>.png
#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneUI/AppIcon.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

// Stops at the first failure and leaves files already written in place; exits with 2 for bad
// usage, 1 for a failed write.
int main(int argc, char *argv[]) {
  // Must precede the QGuiApplication constructor, which picks the platform plugin; offscreen needs
  // no display server.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Checked after construction because QGuiApplication removes the Qt options it recognises from
  // argc and argv.
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorvane-icons <folder>\n");
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  const QString name = quorvane::BrandConfig::bundleIdentifier;
  const auto fail = [](const QString &path) {
    std::fprintf(stderr, "quorvane-icons: cannot write %s\n", qPrintable(path));
    return 1;
  };

  // mkpath also succeeds when the folder exists, so reruns work.
  if (!root.mkpath(QStringLiteral("scalable/apps")))
    return fail(root.filePath(QStringLiteral("scalable/apps")));
  QFile svg(root.filePath(QStringLiteral("scalable/apps/%1.svg").arg(name)));
  if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      svg.write(quorvane::ui::AppIcon::svg().toUtf8()) < 0)
    return fail(svg.fileName());
  svg.close();

  for (const int size : quorvane::ui::AppIcon::pngSizes) {
    // One arg() call fills both %1 markers: 48 would give 48x48/apps.
    const QString folder = QStringLiteral("%1x%1/apps").arg(size);
    const QString path = root.filePath(folder + QStringLiteral("/%1.png").arg(name));
    if (!root.mkpath(folder) || !quorvane::ui::AppIcon::render(size).save(path, "PNG"))
      return fail(path);
  }
  return 0;
}
