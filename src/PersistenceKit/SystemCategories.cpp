#include "SystemCategories.h"

#include <QCoreApplication>

namespace quorvane::SystemCategories {

const QList<Definition> &all() {
  static const QList<Definition> list{
      {QStringLiteral(QT_TRANSLATE_NOOP("SystemCategories", "AI conversation")),
       QStringLiteral("bubble.left.and.text.bubble.right")},
      {QStringLiteral(QT_TRANSLATE_NOOP("SystemCategories", "Coding")),
       QStringLiteral("chevron.left.forwardslash.chevron.right")},
      {QStringLiteral(QT_TRANSLATE_NOOP("SystemCategories", "Real estate")),
       QStringLiteral("house")},
      {QStringLiteral(QT_TRANSLATE_NOOP("SystemCategories", "Design")),
       QStringLiteral("paintpalette")},
      {QStringLiteral(QT_TRANSLATE_NOOP("SystemCategories", "Shopping")), QStringLiteral("cart")},
      {QStringLiteral(QT_TRANSLATE_NOOP("SystemCategories", "Receipt")), QStringLiteral("receipt")},
      {QStringLiteral(QT_TRANSLATE_NOOP("SystemCategories", "Invoice")),
       QStringLiteral("doc.text")},
      {QStringLiteral(QT_TRANSLATE_NOOP("SystemCategories", "Travel")), QStringLiteral("airplane")},
      {QStringLiteral(QT_TRANSLATE_NOOP("SystemCategories", "Document")), QStringLiteral("doc")},
      {QStringLiteral(QT_TRANSLATE_NOOP("SystemCategories", "Social media")), QStringLiteral("at")},
      {QStringLiteral(QT_TRANSLATE_NOOP("SystemCategories", "Email")), QStringLiteral("envelope")},
      {QStringLiteral(QT_TRANSLATE_NOOP("SystemCategories", "Calendar")),
       QStringLiteral("calendar")},
      {QStringLiteral(QT_TRANSLATE_NOOP("SystemCategories", "Presentation")),
       QStringLiteral("rectangle.on.rectangle")},
      {QStringLiteral(QT_TRANSLATE_NOOP("SystemCategories", "Product research")),
       QStringLiteral("magnifyingglass")},
  };
  return list;
}

QString displayName(const QString &name) {
  for (const Definition &definition : all())
    if (definition.name == name)
      return QCoreApplication::translate("SystemCategories", name.toUtf8().constData());
  return name;
}

} // namespace quorvane::SystemCategories
