#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// Gives a password field a name a screen reader can say. Qt 6.4 withholds the accessible name
// of any text field whose echo mode hides its text, and hands its real text to the accessibility
// bus. The field named here gets an accessible object of its own instead: this name, the
// password role, and only the text as drawn (the mask).
class SecretFieldName : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickItem *field READ field WRITE setField NOTIFY fieldChanged)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
  explicit SecretFieldName(QObject *parent = nullptr);
  ~SecretFieldName() override;

  QQuickItem *field() const { return field_; }
  void setField(QQuickItem *field);
  QString name() const { return name_; }
  void setName(const QString &name);

signals:
  void fieldChanged();
  void nameChanged();

private:
  QPointer<QQuickItem> field_;
  QString name_;
};

} // namespace quorvane
