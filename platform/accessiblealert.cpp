/*
 * A window is flagged with a dynamic property, and a factory registered with Qt on the first
 * marking gives flagged widgets an interface of the alert role. For other objects the factory
 * answers null, which leaves them to Qt's remaining factories.
 */
#include "accessiblealert.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace accessiblealert {

namespace {

const char kAlert[] = "orbelleAlert";

class AlertWindow final : public QAccessibleWidget {
public:
  explicit AlertWindow(QWidget *window) : QAccessibleWidget(window, QAccessible::AlertMessage) {}
};

QAccessibleInterface *AlertFactory(const QString &, QObject *object) {
  if (!object || !object->isWidgetType() || !object->property(kAlert).toBool())
    return nullptr;
  return new AlertWindow(static_cast<QWidget *>(object));
}

} // namespace

// Qt keeps the interface it first makes for an object, so mark the window before anything asks for
// it.
void MarkAsAlert(QWidget *window) {
  static bool installed = false;
  if (!installed) {
    installed = true;
    QAccessible::installFactory(AlertFactory);
  }
  if (window)
    window->setProperty(kAlert, true);
}

void Announce(QWidget *window) {
  if (!window)
    return;
  QAccessibleEvent event(window, QAccessible::Alert);
  QAccessible::updateAccessibility(&event);
}

} // namespace accessiblealert
