#pragma once

#include "Error.h"
#include "ModelValues.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>

namespace quorvane {

// Raised when a settings document cannot be read; the whole read fails.
class SettingsDecodingError : public Error {
public:
  enum class Kind { typeMismatch, dataCorrupted };
  SettingsDecodingError(Kind kind, const QString &path, const QString &detail)
      : Error(QStringLiteral("%1 at %2: %3")
                  .arg(kind == Kind::typeMismatch ? QStringLiteral("Type mismatch")
                                                  : QStringLiteral("Data corrupted"),
                       path, detail)),
        kind_(kind) {}
  Kind kind() const { return kind_; }

private:
  Kind kind_;
};

// The user's preferences: seven sections of plain fields, each with a fixed default.
struct SettingsData {
  struct General {
    bool launchAtLogin = false;
    bool showMenuBarIcon = true;
    bool openMainWindowAtLaunch = true;
    bool operator==(const General &) const = default;
  };
  struct Capture {
    OriginalFileBehavior originalFileBehavior = OriginalFileBehavior::fileIntoQuorvaneFolder;
    QList<QString> importFileTypes = defaultImportFileTypes();
    QList<QString> ignoreFilenamePatterns;
    bool monitoringPaused = false;
    bool importExistingOnFirstRun = false;
    bool operator==(const Capture &) const = default;
    static QList<QString> defaultImportFileTypes();
  };
  struct OCR {
    bool automatic = true;
    QList<QString> languages;
    bool operator==(const OCR &) const = default;
  };
  struct Markdown {
    bool automatic = false;
    MarkdownMode defaultMode = MarkdownMode::clean;
    bool includeMetadata = true;
    bool operator==(const Markdown &) const = default;
  };
  struct AI {
    bool enabled = false;
    QString provider = QStringLiteral("anthropic");
    QString model = QStringLiteral("claude-opus-4-8");
    bool processAutomatically = false;
    bool confirmBeforeCloudProcessing = true;
    bool preferTextOverImage = true;
    std::int64_t monthlyLimit = 300;
    std::int64_t usedThisMonth = 0;
    QString usageMonth;
    QList<QUuid> excludedProjectIDs;
    QList<QString> excludedBundleIDs;
    bool operator==(const AI &) const = default;
  };
  struct Storage {
    std::int64_t recentlyDeletedDays = 30;
    bool operator==(const Storage &) const = default;
  };
  struct Privacy {
    bool localOnlyMode = true;
    bool operator==(const Privacy &) const = default;
  };

  General general;
  Capture capture;
  OCR ocr;
  Markdown markdown;
  AI ai;
  Storage storage;
  Privacy privacy;

  bool operator==(const SettingsData &) const = default;

  // Every field written, defaults included; UUIDs upper-case.
  QJsonObject toJson() const;
  QByteArray toJsonBytes() const;

  // Lenient in what is missing (absent or null → default), strict in what is present
  // (a wrongly typed value anywhere fails the whole read). Throws SettingsDecodingError.
  static SettingsData fromJson(const QJsonValue &value);
  static SettingsData fromJsonBytes(const QByteArray &bytes);
  // As fromJsonBytes, but a section that fails takes its defaults and the others keep their
  // values; the failures are appended to brokenSections. Throws only when the bytes are not a
  // JSON object at all.
  static SettingsData fromJsonBytesBySection(const QByteArray &bytes,
                                             QList<SettingsDecodingError> *brokenSections);
};

} // namespace quorvane
