#include "SettingsData.h"

#include "Uuid.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace quorvane {

QList<QString> SettingsData::Capture::defaultImportFileTypes() {
  // "webm" beside the usual list: GNOME's own screen recorder writes WebM.
  return {QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
          QStringLiteral("heic"), QStringLiteral("tiff"), QStringLiteral("webp"),
          QStringLiteral("mov"),  QStringLiteral("mp4"),  QStringLiteral("webm")};
}

namespace {

QJsonArray stringArray(const QList<QString> &values) {
  QJsonArray array;
  for (const QString &v : values)
    array.append(v);
  return array;
}

using Kind = SettingsDecodingError::Kind;

// Reads the members of one section. Each reader leaves the field at its default when the
// member is absent or null, and throws on anything present but wrong.
class SectionReader {
public:
  SectionReader(const QJsonObject &object, QString section)
      : object_(object), section_(std::move(section)) {}

  void read(const char *name, bool &field) const {
    const QJsonValue v = object_.value(QLatin1String(name));
    if (isMissing(v))
      return;
    if (!v.isBool())
      fail(Kind::typeMismatch, name, QStringLiteral("expected a truth value"));
    field = v.toBool();
  }

  void read(const char *name, std::int64_t &field) const {
    const QJsonValue v = object_.value(QLatin1String(name));
    if (isMissing(v))
      return;
    if (!v.isDouble())
      fail(Kind::typeMismatch, name, QStringLiteral("expected a whole number"));
    const double asDouble = v.toDouble();
    if (!std::isfinite(asDouble) || std::trunc(asDouble) != asDouble ||
        asDouble < -9223372036854775808.0 || asDouble >= 9223372036854775808.0)
      fail(Kind::dataCorrupted, name, QStringLiteral("not a whole number"));
    // Integers parsed as such keep all 64 bits; the double is only the fallback.
    field = v.toInteger(static_cast<qint64>(asDouble));
  }

  void read(const char *name, QString &field) const {
    const QJsonValue v = object_.value(QLatin1String(name));
    if (isMissing(v))
      return;
    if (!v.isString())
      fail(Kind::typeMismatch, name, QStringLiteral("expected a text"));
    field = v.toString();
  }

  void read(const char *name, QList<QString> &field) const {
    const QJsonValue v = object_.value(QLatin1String(name));
    if (isMissing(v))
      return;
    if (!v.isArray())
      fail(Kind::typeMismatch, name, QStringLiteral("expected a list of texts"));
    QList<QString> values;
    for (const QJsonValue &element : v.toArray()) {
      if (!element.isString())
        fail(Kind::typeMismatch, name, QStringLiteral("expected a list of texts"));
      values.append(element.toString());
    }
    field = values;
  }

  void read(const char *name, QList<QUuid> &field) const {
    const QJsonValue v = object_.value(QLatin1String(name));
    if (isMissing(v))
      return;
    if (!v.isArray())
      fail(Kind::typeMismatch, name, QStringLiteral("expected a list of identifiers"));
    QList<QUuid> values;
    for (const QJsonValue &element : v.toArray()) {
      if (!element.isString())
        fail(Kind::typeMismatch, name, QStringLiteral("expected a list of identifiers"));
      const auto id = parseUuid(element.toString());
      if (!id)
        fail(Kind::dataCorrupted, name, QStringLiteral("invalid identifier"));
      values.append(*id);
    }
    field = values;
  }

  template <typename E> void readEnum(const char *name, E &field) const {
    const QJsonValue v = object_.value(QLatin1String(name));
    if (isMissing(v))
      return;
    if (!v.isString())
      fail(Kind::typeMismatch, name, QStringLiteral("expected a text"));
    const auto value = fromString<E>(v.toString());
    if (!value)
      fail(Kind::dataCorrupted, name, QStringLiteral("unknown value \"%1\"").arg(v.toString()));
    field = *value;
  }

private:
  static bool isMissing(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }
  [[noreturn]] void fail(Kind kind, const char *name, const QString &detail) const {
    throw SettingsDecodingError(kind, section_ + u'.' + QLatin1String(name), detail);
  }

  const QJsonObject &object_;
  QString section_;
};

// Returns the section's object, or nullopt when the section takes its default.
std::optional<QJsonObject> sectionObject(const QJsonObject &root, const char *name) {
  const QJsonValue v = root.value(QLatin1String(name));
  if (v.isUndefined() || v.isNull())
    return std::nullopt;
  if (!v.isObject())
    throw SettingsDecodingError(Kind::typeMismatch, QLatin1String(name),
                                QStringLiteral("expected an object"));
  return v.toObject();
}

} // namespace

QJsonObject SettingsData::toJson() const {
  QJsonObject g{{"launchAtLogin", general.launchAtLogin},
                {"showMenuBarIcon", general.showMenuBarIcon},
                {"openMainWindowAtLaunch", general.openMainWindowAtLaunch}};
  QJsonObject c{{"originalFileBehavior", toString(capture.originalFileBehavior)},
                {"importFileTypes", stringArray(capture.importFileTypes)},
                {"ignoreFilenamePatterns", stringArray(capture.ignoreFilenamePatterns)},
                {"monitoringPaused", capture.monitoringPaused},
                {"importExistingOnFirstRun", capture.importExistingOnFirstRun}};
  QJsonObject o{{"automatic", ocr.automatic}, {"languages", stringArray(ocr.languages)}};
  QJsonObject m{{"automatic", markdown.automatic},
                {"defaultMode", toString(markdown.defaultMode)},
                {"includeMetadata", markdown.includeMetadata}};
  QJsonArray projects;
  for (const QUuid &id : ai.excludedProjectIDs)
    projects.append(uuidString(id));
  QJsonObject a{{"enabled", ai.enabled},
                {"provider", ai.provider},
                {"model", ai.model},
                {"processAutomatically", ai.processAutomatically},
                {"confirmBeforeCloudProcessing", ai.confirmBeforeCloudProcessing},
                {"preferTextOverImage", ai.preferTextOverImage},
                {"monthlyLimit", static_cast<qint64>(ai.monthlyLimit)},
                {"usedThisMonth", static_cast<qint64>(ai.usedThisMonth)},
                {"usageMonth", ai.usageMonth},
                {"excludedProjectIDs", projects},
                {"excludedBundleIDs", stringArray(ai.excludedBundleIDs)}};
  QJsonObject s{{"recentlyDeletedDays", static_cast<qint64>(storage.recentlyDeletedDays)}};
  QJsonObject p{{"localOnlyMode", privacy.localOnlyMode}};
  return QJsonObject{{"general", g}, {"capture", c}, {"ocr", o},    {"markdown", m},
                     {"ai", a},      {"storage", s}, {"privacy", p}};
}

QByteArray SettingsData::toJsonBytes() const {
  return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

namespace {

const char *const sectionNames[] = {"general", "capture", "ocr",    "markdown",
                                    "ai",      "storage", "privacy"};

// Reads one section of the document into d; throws SettingsDecodingError, and then d's
// section may be half-read.
void readSection(const QJsonObject &root, const char *section, SettingsData &d) {
  const QString name = QLatin1String(section);
  const std::optional<QJsonObject> obj = sectionObject(root, section);
  if (!obj)
    return;
  SectionReader r(*obj, name);
  if (name == QLatin1String("general")) {
    r.read("launchAtLogin", d.general.launchAtLogin);
    r.read("showMenuBarIcon", d.general.showMenuBarIcon);
    r.read("openMainWindowAtLaunch", d.general.openMainWindowAtLaunch);
  } else if (name == QLatin1String("capture")) {
    r.readEnum("originalFileBehavior", d.capture.originalFileBehavior);
    r.read("importFileTypes", d.capture.importFileTypes);
    r.read("ignoreFilenamePatterns", d.capture.ignoreFilenamePatterns);
    r.read("monitoringPaused", d.capture.monitoringPaused);
    r.read("importExistingOnFirstRun", d.capture.importExistingOnFirstRun);
  } else if (name == QLatin1String("ocr")) {
    r.read("automatic", d.ocr.automatic);
    r.read("languages", d.ocr.languages);
  } else if (name == QLatin1String("markdown")) {
    r.read("automatic", d.markdown.automatic);
    r.readEnum("defaultMode", d.markdown.defaultMode);
    r.read("includeMetadata", d.markdown.includeMetadata);
  } else if (name == QLatin1String("ai")) {
    r.read("enabled", d.ai.enabled);
    r.read("provider", d.ai.provider);
    r.read("model", d.ai.model);
    r.read("processAutomatically", d.ai.processAutomatically);
    r.read("confirmBeforeCloudProcessing", d.ai.confirmBeforeCloudProcessing);
    r.read("preferTextOverImage", d.ai.preferTextOverImage);
    r.read("monthlyLimit", d.ai.monthlyLimit);
    r.read("usedThisMonth", d.ai.usedThisMonth);
    r.read("usageMonth", d.ai.usageMonth);
    r.read("excludedProjectIDs", d.ai.excludedProjectIDs);
    r.read("excludedBundleIDs", d.ai.excludedBundleIDs);
  } else if (name == QLatin1String("storage")) {
    r.read("recentlyDeletedDays", d.storage.recentlyDeletedDays);
  } else if (name == QLatin1String("privacy")) {
    r.read("localOnlyMode", d.privacy.localOnlyMode);
  }
}

// Puts the defaults back into one section of d.
void resetSection(const char *section, SettingsData &d) {
  const SettingsData defaults;
  const QString name = QLatin1String(section);
  if (name == QLatin1String("general"))
    d.general = defaults.general;
  else if (name == QLatin1String("capture"))
    d.capture = defaults.capture;
  else if (name == QLatin1String("ocr"))
    d.ocr = defaults.ocr;
  else if (name == QLatin1String("markdown"))
    d.markdown = defaults.markdown;
  else if (name == QLatin1String("ai"))
    d.ai = defaults.ai;
  else if (name == QLatin1String("storage"))
    d.storage = defaults.storage;
  else if (name == QLatin1String("privacy"))
    d.privacy = defaults.privacy;
}

QJsonObject documentObject(const QByteArray &bytes) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError)
    throw SettingsDecodingError(Kind::dataCorrupted, QStringLiteral("document"),
                                error.errorString());
  if (!doc.isObject())
    throw SettingsDecodingError(Kind::typeMismatch, QStringLiteral("document"),
                                QStringLiteral("expected an object"));
  return doc.object();
}

} // namespace

SettingsData SettingsData::fromJson(const QJsonValue &value) {
  if (!value.isObject())
    throw SettingsDecodingError(Kind::typeMismatch, QStringLiteral("document"),
                                QStringLiteral("expected an object"));
  const QJsonObject root = value.toObject();
  SettingsData d;
  for (const char *section : sectionNames)
    readSection(root, section, d);
  return d;
}

SettingsData SettingsData::fromJsonBytes(const QByteArray &bytes) {
  return fromJson(documentObject(bytes));
}

SettingsData SettingsData::fromJsonBytesBySection(const QByteArray &bytes,
                                                  QList<SettingsDecodingError> *brokenSections) {
  const QJsonObject root = documentObject(bytes);
  SettingsData d;
  for (const char *section : sectionNames) {
    try {
      readSection(root, section, d);
    } catch (const SettingsDecodingError &error) {
      resetSection(section, d);
      if (brokenSections)
        brokenSections->append(error);
    }
  }
  return d;
}

} // namespace quorvane
