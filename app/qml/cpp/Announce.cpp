#include "cpp/Announce.h"

#include <QAccessible>
#include <private/qquickitem_p.h>

namespace orvanta {
namespace {

// Whether `item` is a node of the accessibility tree (it has Accessible properties), so that an
// event about it reaches a reader.
bool accessible(QQuickItem *item)
{
    return item && QAccessible::isActive() && QQuickItemPrivate::get(item)->isAccessible;
}

} // namespace

void Announce::message(QQuickItem *message)
{
    if (!accessible(message) || !message->isVisible())
        return;
    // Qt's bridge sends an object show as object:state-changed:showing, set.
    QAccessibleEvent event(message, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

void Announce::afterChanges(QQuickItem *message)
{
    static constexpr const char *kPending = "_announcePending";
    if (!message || message->property(kPending).toBool())
        return;
    message->setProperty(kPending, true);
    // Queued on the item: dropped if the item goes first.
    QMetaObject::invokeMethod(
        message,
        [message] {
            message->setProperty(kPending, false);
            speakIfChanged(message);
        },
        Qt::QueuedConnection);
}

void Announce::speakIfChanged(QQuickItem *message)
{
    if (!message->property("announced").toBool())
        return;
    const QString text = message->property("text").toString();
    if (!message->isVisible()) {
        message->setProperty("spokenText", QString());
        message->setProperty("appeared", false);
    } else if (message->property("appeared").toBool()) {
        // Qt Quick reported it showing as it appeared: the reader read it as it is now.
        message->setProperty("appeared", false);
        message->setProperty("spokenText", text);
    } else if (text != message->property("spokenText").toString()) {
        message->setProperty("spokenText", text);
        Announce::message(message);
    }
}

void Announce::enabledChanged(QQuickItem *control)
{
    if (!accessible(control))
        return;
    // Qt's bridge answers a change of the disabled state with the enabled and sensitive states
    // the control has now (cpp/AccessibleItems.cpp reports a greyed item disabled).
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace orvanta
