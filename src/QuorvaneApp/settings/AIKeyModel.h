#pragma once

#include "Platform/KeychainStore.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quorvane {

class AppWiring;

// The AI tab's API key, kept in the desktop's keyring: the field's draft, whether a key is
// stored, and the one button that saves or removes it. The state follows the keyring's
// answer, never the button pressed.
class AIKeyModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by AISettingsModel")
  Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY changed)
  Q_PROPERTY(bool isSaved READ isSaved NOTIFY changed)
  Q_PROPERTY(bool pending READ pending NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString fieldTitle READ fieldTitle NOTIFY changed)
  Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)
  Q_PROPERTY(QString note READ note CONSTANT)

public:
  using Reader = std::function<QFuture<std::optional<QString>>()>;
  using Writer = std::function<QFuture<KeychainStore::Outcome>(const std::optional<QString> &)>;

  // `wiring` (the owner's) tells the services a key came or went.
  AIKeyModel(AppWiring &wiring, QObject *parent);

  // Tests replace the keyring.
  void setStore(Reader reader, Writer writer);

  QString draft() const { return draft_; }
  void setDraft(const QString &draft);
  bool isSaved() const { return isSaved_; }
  static QString waitingText() { return tr("Waiting for your keyring\u2026"); }
  bool pending() const { return pending_; }
  QString message() const { return message_; }
  QString fieldTitle() const;
  QString buttonTitle() const;
  bool buttonRemoves() const { return isSaved_ && draft_.isEmpty(); }
  static QString note();

  // Asks the keyring whether a key is stored.
  void load();
  // "Save" stores the draft, "Remove" deletes the stored key; nothing while a call is pending.
  Q_INVOKABLE void pressButton();

signals:
  void changed();

private:
  void write(const std::optional<QString> &value);

  AppWiring &wiring_;
  Reader reader_;
  Writer writer_;
  QString draft_;
  bool isSaved_ = false;
  bool pending_ = false;
  QString message_;
};

} // namespace quorvane
