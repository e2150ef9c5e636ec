#include "ModalScope.h"

#include <QAccessible>
#include <QQuickWindow>
#include <private/qquickaccessibleattached_p.h>
#include <private/qquickitem_p.h>

#include <algorithm>

namespace orvanta {

namespace {

bool isPopup(const QObject *object)
{
    return object && object->inherits("QQuickPopup");
}

// The popup (a sheet, a menu, a tip) whose item holds `item`, or null for the window's own
// content.
const QObject *popupOf(const QQuickItem *item)
{
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (isPopup(p->parent()))
            return p->parent();
    return nullptr;
}

bool inMenuBar(const QQuickItem *item)
{
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p->inherits("QQuickMenuBar"))
            return true;
    return false;
}

// The window's overlay, which holds the items of its popups.
QQuickItem *overlayOf(const QQuickWindow *window)
{
    if (!window || !window->contentItem())
        return nullptr;
    const auto children = window->contentItem()->childItems();
    const auto found = std::find_if(children.begin(), children.end(), [](const QQuickItem *child) {
        return child->inherits("QQuickOverlay");
    });
    return found != children.end() ? *found : nullptr;
}

// The items of the popups shown in `window`, topmost first: the overlay draws its children by z,
// then in their order, and a popup that opens is put last. (A popup's item is its child.) A sheet
// on its way out (`closing`) no longer counts: what it gave back takes input already.
QList<QQuickItem *> shownPopups(const QQuickWindow *window)
{
    QList<QQuickItem *> popups;
    QQuickItem *overlay = overlayOf(window);
    if (!overlay)
        return popups;
    QList<QQuickItem *> items = overlay->childItems();
    std::stable_sort(items.begin(), items.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        const QObject *popup = (*it)->parent();
        if (isPopup(popup) && popup->property("visible").toBool() &&
            !popup->property("closing").toBool())
            popups.append(*it);
    }
    return popups;
}

// The position of the topmost modal popup among `popups`, or -1.
qsizetype topModal(const QList<QQuickItem *> &popups)
{
    for (qsizetype i = 0; i < popups.size(); ++i)
        if (popups.at(i)->parent()->property("modal").toBool())
            return i;
    return -1;
}

bool behind(const QQuickItem *item, const QList<QQuickItem *> &popups, qsizetype top)
{
    if (top < 0 || inMenuBar(item))
        return false;
    const QObject *popup = popupOf(item);
    if (!popup)
        return true;
    const auto at = std::find_if(popups.begin(), popups.end(), [popup](const QQuickItem *shown) {
        return shown->parent() == popup;
    });
    return at == popups.end() || at - popups.begin() > top;
}

// Announces each accessible item under `item` that is shown as hidden when it lies behind the
// topmost modal sheet, and as shown otherwise (what came back as a sheet closed).
void announce(QQuickItem *item, const QList<QQuickItem *> &popups, qsizetype top)
{
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if (QQuickItemPrivate::get(child)->isAccessible) {
            QAccessibleEvent event(child, behind(child, popups, top) ? QAccessible::ObjectHide
                                                                     : QAccessible::ObjectShow);
            QAccessible::updateAccessibility(&event);
        }
        announce(child, popups, top);
    }
}

} // namespace

bool ModalScope::isBehindModal(const QQuickItem *item)
{
    if (!item || !item->window())
        return false;
    const QList<QQuickItem *> popups = shownPopups(item->window());
    return behind(item, popups, topModal(popups));
}

bool ModalScope::isModalSheet(const QQuickItem *item)
{
    return item && isPopup(item->parent()) && item->parent()->property("modal").toBool();
}

QQuickItem *ModalScope::topModalSheet(const QQuickWindow *window)
{
    const QList<QQuickItem *> popups = shownPopups(window);
    const qsizetype top = topModal(popups);
    return top < 0 ? nullptr : popups.at(top);
}

void ModalScope::makeDialog(QQuickItem *content)
{
    QQuickItem *own = content ? content->parentItem() : nullptr;
    if (!own || !isPopup(own->parent()))
        return;
    if (auto *accessible = qobject_cast<QQuickAccessibleAttached *>(
            qmlAttachedPropertiesObject<QQuickAccessibleAttached>(own, true)))
        accessible->setRole(QAccessible::Dialog);
}

void ModalScope::changed(QQuickItem *anchor)
{
    QQuickWindow *window = anchor ? anchor->window() : nullptr;
    if (!window || !QAccessible::isActive())
        return;
    const QList<QQuickItem *> popups = shownPopups(window);
    announce(window->contentItem(), popups, topModal(popups));
}

} // namespace orvanta
