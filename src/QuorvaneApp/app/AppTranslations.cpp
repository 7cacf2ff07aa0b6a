#include "QuorvaneApp/app/AppTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

namespace quorvane {

namespace {
Q_LOGGING_CATEGORY(logTranslation, "quorvane.translation")
}

AppTranslations::AppTranslations() = default;

AppTranslations::~AppTranslations() {
  unload();
}

QStringList AppTranslations::folders() {
  const QString binary = QCoreApplication::applicationDirPath();
  return {QStringLiteral(QUORVANE_INSTALLED_TRANSLATIONS),
          QDir::cleanPath(binary + QStringLiteral("/../share/quorvane/translations")),
          binary + QStringLiteral("/translations")};
}

namespace {
std::unique_ptr<QTranslator> loadFrom(const QLocale &locale, const QStringList &folders) {
  for (const QString &folder : folders) {
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(locale, QStringLiteral("quorvane"), QStringLiteral("_"), folder)) {
      QCoreApplication::installTranslator(translator.get());
      return translator;
    }
  }
  return nullptr;
}
} // namespace

bool AppTranslations::load(const QLocale &locale, const QStringList &folders) {
  unload();
  previousDefault_ = QLocale();
  // The texts are written in English but for their plural forms ("1 screenshot"), which come
  // from the English file; another language's file goes over it.
  english_ = loadFrom(QLocale(QLocale::English), folders);
  if (locale.language() == QLocale::English) {
    QLocale::setDefault(locale);
    loadedFile_ = english_ ? english_->filePath() : QString();
    return english_ != nullptr;
  }
  app_ = loadFrom(locale, folders);
  if (!app_) {
    qCInfo(logTranslation) << "No translation for" << locale.name() << "in" << folders;
    // English words with German dates and numbers would read as neither language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return false;
  }
  // The file may be of another of the user's languages than the first one.
  const QLocale shown(app_->language());
  QLocale::setDefault(shown.language() == locale.language() ? locale : shown);
  loadedFile_ = app_->filePath();
  qCInfo(logTranslation) << "Texts translated from" << loadedFile_;
  // Qt's own texts only with ours, so a window never mixes two languages.
  auto qt = std::make_unique<QTranslator>();
  if (qt->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt.get());
    qt_ = std::move(qt);
  }
  return true;
}

void AppTranslations::unload() {
  for (auto *translator : {&qt_, &app_, &english_}) {
    if (*translator)
      QCoreApplication::removeTranslator(translator->get());
    translator->reset();
  }
  loadedFile_.clear();
  if (previousDefault_) {
    QLocale::setDefault(*previousDefault_);
    previousDefault_.reset();
  }
}

} // namespace quorvane
