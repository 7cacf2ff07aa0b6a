/*
 * Gives a password field an accessible object of its own, which reports a chosen name and the
 * masked text to screen readers. setField() enters the field in the table named() and drops an
 * accessible object made earlier. When Qt next needs one, secretFieldFactory() finds the field in
 * the table and makes a SecretFieldInterface, which looks up its name there at each question.
 * Entries must go when the field or its SecretFieldName does, since the table is keyed by plain
 * addresses.
 */
#include "QuorvaneApp/settings/SecretFieldName.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QHash>
#include <QQuickWindow>

namespace quorvane {

namespace {

// The fields named so far, each with the object that names it.
QHash<const QObject *, QPointer<SecretFieldName>> &named() {
  // The values are QPointers, so an entry whose SecretFieldName is gone reads as null instead of
  // dangling.
  static QHash<const QObject *, QPointer<SecretFieldName>> fields;
  return fields;
}

class SecretFieldInterface : public QAccessibleObject, public QAccessibleTextInterface {
public:
  explicit SecretFieldInterface(QQuickItem *field) : QAccessibleObject(field) {}

  QQuickItem *item() const { return static_cast<QQuickItem *>(object()); }

  // Qt reaches the text methods through this cast; without the TextInterface case, screen readers
  // would find no text interface here.
  void *interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface)
      return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleObject::interface_cast(type);
  }

  QWindow *window() const override { return item()->window(); }

  // The nearest ancestor a screen reader knows, as Qt Quick's own items report it.
  QAccessibleInterface *parent() const override {
    // Climbs past items that have no accessible object. Reaching the window's content item means
    // no item in between had one, and the window itself is the parent.
    QQuickWindow *window = item()->window();
    for (QQuickItem *up = item()->parentItem(); up; up = up->parentItem()) {
      if (window && up == window->contentItem())
        return QAccessible::queryAccessibleInterface(window);
      if (QAccessibleInterface *known = QAccessible::queryAccessibleInterface(up))
        return known;
    }
    return nullptr;
  }
  QAccessibleInterface *child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface *) const override { return -1; }
  QAccessibleInterface *childAt(int, int) const override { return nullptr; }

  QAccessible::Role role() const override { return QAccessible::EditableText; }

  QAccessible::State state() const override {
    QAccessible::State state;
    // A field without a readOnly property yields false here and counts as editable.
    const bool readOnly = item()->property("readOnly").toBool();
    state.focusable = true;
    state.focused = item()->hasActiveFocus();
    state.editable = !readOnly;
    state.readOnly = readOnly;
    state.passwordEdit = true;
    state.disabled = !item()->isEnabled();
    state.invisible = !item()->isVisible();
    state.offscreen = !item()->isVisible();
    return state;
  }

  QString text(QAccessible::Text kind) const override {
    const QPointer<SecretFieldName> owner = named().value(item());
    const QString name = owner ? owner->name() : QString();
    switch (kind) {
    case QAccessible::Name:
      return name;
    // The placeholder is left out when it equals the name, so it is not read twice.
    case QAccessible::Description: {
      const QString hint = item()->property("placeholderText").toString();
      return hint == name ? QString() : hint;
    }
    case QAccessible::Value:
      return shown();
    default:
      return QString();
    }
  }

  QRect rect() const override {
    QQuickWindow *window = item()->window();
    if (!window || !item()->isVisible())
      return {};
    // Maps the item to scene coordinates, then to the screen: a scene corner at (10, 20) in a
    // window whose content starts at (100, 200) gives (110, 220).
    const QRectF scene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
    return QRect(window->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
  }

  // The text interface: the mask as drawn, never the text behind it.
  QString text(int start, int end) const override {
    // A negative end means the end of the text. With a mask of 8 characters, (2, -1) gives the
    // last 6, while (5, 3) and (10, 12) give an empty string because end is never less than start.
    const QString mask = shown();
    start = std::clamp(start, 0, int(mask.size()));
    end = end < 0 ? int(mask.size()) : std::clamp(end, start, int(mask.size()));
    return mask.mid(start, end - start);
  }
  int characterCount() const override { return int(shown().size()); }
  int cursorPosition() const override { return item()->property("cursorPosition").toInt(); }
  void setCursorPosition(int position) override {
    // The position after the last character is valid, so the upper bound is the count itself.
    item()->setProperty("cursorPosition", std::clamp(position, 0, characterCount()));
  }
  // Selection is reported as empty, and the calls that would change it do nothing.
  void selection(int, int *start, int *end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint &) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int *start, int *end) const override {
    *start = *end = offset;
    return QString();
  }

private:
  // displayText is what a TextInput draws once its echo mode is applied, so the field must use a
  // masking mode for this to be a mask. The `text` property would give the real content.
  QString shown() const { return item()->property("displayText").toString(); }
};

// Null makes Qt ask the next factory, so fields not in the table keep their usual object. The cast
// relies on setField() entering only QQuickItems.
QAccessibleInterface *secretFieldFactory(const QString &, QObject *object) {
  const auto found = named().constFind(object);
  if (found == named().constEnd() || !found.value())
    return nullptr;
  return new SecretFieldInterface(static_cast<QQuickItem *>(object));
}

} // namespace

SecretFieldName::SecretFieldName(QObject *parent) : QObject(parent) {
  // Factories made later are asked first, so this one comes before Qt Quick's.
  static const bool installed = [] {
    QAccessible::installFactory(secretFieldFactory);
    return true;
  }();
  Q_UNUSED(installed);
}

SecretFieldName::~SecretFieldName() {
  if (field_)
    named().remove(field_);
}

void SecretFieldName::setField(QQuickItem *field) {
  if (field == field_)
    return;
  if (field_)
    named().remove(field_);
  field_ = field;
  if (field) {
    named().insert(field, this);
    // By the time `destroyed` is sent the item part is gone, so the pointer serves only as a key.
    // A leftover entry could match a new object made at the same address.
    connect(field, &QObject::destroyed, this, [field] { named().remove(field); });
    // The field may already have Qt Quick's accessible object, made as it was built: drop it,
    // so the next question makes this one.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(field);
        made && !dynamic_cast<SecretFieldInterface *>(made))
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
  emit fieldChanged();
}

void SecretFieldName::setName(const QString &name) {
  if (name == name_)
    return;
  // Stored before the event goes out, because a screen reader may answer it by asking text() for
  // the name, which reads it from this object.
  name_ = name;
  if (field_ && QAccessible::isActive()) {
    QAccessibleEvent changed(field_.data(), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }
  emit nameChanged();
}

} // namespace quorvane
