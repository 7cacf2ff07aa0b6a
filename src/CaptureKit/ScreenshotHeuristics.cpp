/*
 * Decides from a file's name, and when needed from a PNG text field, whether the file is wanted
 * and whether it is a screenshot. Both evaluate functions go through judge(), which runs the name
 * tests first and opens the file last, so a file turned down by name costs no disk access. Names
 * are folded to composed lower case before they are compared with the built-in substrings, the
 * fixed tool patterns and a replaceable pattern list. That list is the one piece of changing
 * shared state, and a mutex guards it; the other tables are built once on first use.
 */
#include "ScreenshotHeuristics.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

#include <fcntl.h>
#include <unistd.h>

namespace quorvane::ScreenshotHeuristics {

namespace {

// "Software" values written by the screenshot tools of Linux desktops (GNOME Shell and
// gnome-screenshot both write "gnome-screenshot").
const QStringList &screenshotTools() {
  static const QStringList tools{
      QStringLiteral("gnome-screenshot"),
      QStringLiteral("gnome-shell"),
      QStringLiteral("spectacle"),
      QStringLiteral("flameshot"),
      QStringLiteral("ksnip"),
      QStringLiteral("xfce4-screenshooter"),
  };
  return tools;
}

QMutex toolPatternsMutex;
// Returns a reference to the shared list, so the caller must hold toolPatternsMutex for as long as
// it uses the result.
QList<QRegularExpression> &toolPatternsLocked() {
  static QList<QRegularExpression> patterns;
  return patterns;
}

// Expects a name already passed through foldedName(); capitals or decomposed accents would miss
// the patterns.
bool matchesPattern(const QString &lowered) {
  for (const QString &pattern : screenshotNamePatterns()) {
    if (lowered.contains(pattern))
      return true;
  }
  // The tool patterns end in $, so the extension is cut first: "20240501_10h00m00s_grim.png" is
  // tested as "20240501_10h00m00s_grim". A dot at index 0 starts a hidden name rather than an
  // extension, so that name stays whole.
  const qsizetype dot = lowered.lastIndexOf(QLatin1Char('.'));
  const QString base = dot > 0 ? lowered.left(dot) : lowered;
  for (const QRegularExpression &pattern : toolNamePatterns()) {
    if (pattern.match(base).hasMatch())
      return true;
  }
  for (const QRegularExpression &pattern : fixedToolNamePatterns()) {
    if (pattern.match(base).hasMatch())
      return true;
  }
  return false;
}

QString withoutTrailingSpace(const QString &name) {
  qsizetype end = name.size();
  while (end > 0 && name.at(end - 1).isSpace())
    --end;
  return name.left(end);
}

// Takes the path as raw bytes, for names that would not survive a round trip through QString.
bool hasScreenCaptureMarkAt(const QByteArray &nativePath) {
  // O_NONBLOCK keeps the open from hanging when the path is a FIFO with no writer.
  const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return false;
  QFile file;
  // After a successful open the QFile owns the descriptor and closes it on destruction; after a
  // failed one it is closed here by hand.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return hasScreenCaptureMark(file);
}

} // namespace

// Replaces the whole list. Patterns meet lower-cased names without their extension, so one with
// capital letters needs the case-insensitive option to match.
void setToolNamePatterns(const QList<QRegularExpression> &patterns) {
  QList<QRegularExpression> usable;
  for (const QRegularExpression &pattern : patterns)
    if (pattern.isValid() && !pattern.pattern().isEmpty()) // an empty one matches every name
      usable.append(pattern);
  // Filtering is done before the lock is taken, so readers wait just for the assignment.
  const QMutexLocker lock(&toolPatternsMutex);
  toolPatternsLocked() = usable;
}

QList<QRegularExpression> toolNamePatterns() {
  const QMutexLocker lock(&toolPatternsMutex);
  return toolPatternsLocked(); // implicitly shared: a copy costs a reference count
}

const QList<QRegularExpression> &fixedToolNamePatterns() {
  static const QList<QRegularExpression> patterns{
      // scrot: "%Y-%m-%d-%H%M%S_%wx%h_scrot", then "_000", "_001" … when the name is taken.
      QRegularExpression(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}_[0-9]+x[0-9]+_scrot"
                                        "(?:_[0-9]{3})?$")),
      // grim: "%Y%m%d_%Hh%Mm%Ss_grim", in its default folder (GRIM_DEFAULT_DIR or Pictures).
      QRegularExpression(QStringLiteral("^[0-9]{8}_[0-9]{2}h[0-9]{2}m[0-9]{2}s_grim$")),
      // grimshot: `date -Ins`, "2026-12-16T21:24:05,123456789+01:00" (matched lower-cased).
      QRegularExpression(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}t[0-9]{2}:[0-9]{2}:[0-9]{2}"
                                        "[,.][0-9]{9}(?:[+-][0-9]{2}:[0-9]{2}|z)$")),
  };
  return patterns;
}

// Gives the lower-case text after the last dot, ignoring trailing spaces: "Shot.PNG " gives "png",
// "a.tar.gz" gives "gz", and a name without a dot gives an empty string.
QString extensionOf(const QString &name) {
  const QString trimmed = withoutTrailingSpace(name);
  const qsizetype dot = trimmed.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : trimmed.mid(dot + 1).toLower();
}

QString foldedName(const QString &name) {
  return name.normalized(QString::NormalizationForm_C).toLower();
}

// Entries match anywhere in a name, so "screenshot" also finds "my-screenshot-2.png"; a short new
// entry can therefore catch unrelated files.
const QStringList &screenshotNamePatterns() {
  // Stored precomposed; names are folded to NFC before comparing, so decomposed accents match.
  static const QStringList patterns = [] {
    const QStringList raw{
        QStringLiteral("screenshot"),
        QStringLiteral("screen shot"),
        QStringLiteral("screen recording"),
        QStringLiteral("cleanshot"),
        QStringLiteral("capture d'\u00e9cran"),
        QStringLiteral("capture d\u2019\u00e9cran"),
        QStringLiteral("enregistrement de l'\u00e9cran"),
        QStringLiteral("bildschirmfoto"),
        QStringLiteral("bildschirmaufnahme"),
        QStringLiteral("captura de pantalla"),
        QStringLiteral("grabaci\u00f3n de pantalla"),
        QStringLiteral("\uc2a4\ud06c\ub9b0\uc0f7"),  // 스크린샷
        QStringLiteral("\ud654\uba74 \uae30\ub85d"), // 화면 기록
        QStringLiteral("\u622a\u5c4f"),              // 截屏
        QStringLiteral("\u622a\u56fe"),              // 截图
        QStringLiteral("\u5c4f\u5e55\u5f55\u5236"),  // 屏幕录制
        QStringLiteral(
            "\u30b9\u30af\u30ea\u30fc\u30f3\u30b7\u30e7\u30c3\u30c8"), // スクリーンショット
        QStringLiteral("\u753b\u9762\u53ce\u9332"),                    // 画面収録
        QStringLiteral("\u0441\u043d\u0438\u043c\u043e\u043a \u044d\u043a\u0440\u0430\u043d\u0430"),
        QStringLiteral("cattura"),
        QStringLiteral("schermata"),
        // GNOME's screen recorder: "Screencast from 2024-05-01 10-00-00.webm".
        QStringLiteral("screencast from"),
    };
    // The entries go through the same folding as the file names, so both sides of the comparison
    // have one form.
    QStringList folded;
    for (const QString &p : raw)
      folded << foldedName(p);
    return folded;
  }();
  return patterns;
}

bool hasScreenCaptureMark(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && hasScreenCaptureMark(file);
}

bool hasScreenCaptureMark(QIODevice &file) {
  QImageReader reader(&file);
  // The format comes from the bytes, so a PNG named .jpg is still examined and a JPEG named .png
  // is turned down below.
  reader.setDecideFormatFromContent(true);
  if (reader.format() != "png")
    return false;
  // Text chunks ahead of the image data are read with the header; no pixels are decoded.
  const QString software = reader.text(QStringLiteral("Software")).trimmed().toLower();
  if (software.isEmpty())
    return false;
  // A substring test lets a value with a version after the tool's name match too.
  for (const QString &tool : screenshotTools()) {
    if (software.contains(tool))
      return true;
  }
  return false;
}

// A caller that passes lowered must pass the folded file name, not the path; without it the name
// is derived here.
bool isScreenshot(const QString &path, const std::optional<QString> &lowered) {
  // Either test makes it a screenshot; the name costs no file access, so it goes first.
  if (matchesPattern(lowered ? *lowered : foldedName(QFileInfo(path).fileName())))
    return true;
  return hasScreenCaptureMark(path);
}

namespace {

Verdict judge(const QString &path, const QSet<QString> &allowedExtensions,
              const QStringList &ignorePatterns, bool screenshotsOnly, const QByteArray &nativePath,
              bool byNameOnly) {
  const QString name = QFileInfo(path).fileName();
  const QString lowered = foldedName(name);

  // These endings are refused even when allowedExtensions lists them.
  const QString extension = extensionOf(name);
  if (name.startsWith(QLatin1Char('.')) || extension == QLatin1String("tmp") ||
      extension == QLatin1String("download"))
    return {};

  // The set must hold lower-case extensions without the dot, as extensionOf() returns them.
  if (!allowedExtensions.contains(extension))
    return {};

  for (const QString &pattern : ignorePatterns) {
    // Every string contains the empty string, so an empty pattern would reject all files.
    if (pattern.isEmpty())
      continue;
    if (lowered.contains(foldedName(pattern)))
      return {};
  }

  // byNameOnly never touches the disk. Otherwise the content is read when the name doesn't match,
  // through nativePath if given and through path if not.
  const bool screenshot = byNameOnly ? matchesPattern(lowered)
                          : nativePath.isEmpty()
                              ? isScreenshot(path, lowered)
                              : matchesPattern(lowered) || hasScreenCaptureMarkAt(nativePath);
  if (screenshot)
    return {true, true};
  // An ordinary file passes unless screenshotsOnly is set: true gives {false, false}, false gives
  // {true, false}.
  return {!screenshotsOnly, false};
}

} // namespace

Verdict evaluate(const QString &path, const QSet<QString> &allowedExtensions,
                 const QStringList &ignorePatterns, bool screenshotsOnly,
                 const QByteArray &nativePath) {
  return judge(path, allowedExtensions, ignorePatterns, screenshotsOnly, nativePath, false);
}

Verdict evaluateByName(const QString &path, const QSet<QString> &allowedExtensions,
                       const QStringList &ignorePatterns, bool screenshotsOnly) {
  return judge(path, allowedExtensions, ignorePatterns, screenshotsOnly, {}, true);
}

} // namespace quorvane::ScreenshotHeuristics
