#include "cpp/AccessibleActions.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <private/qaccessiblequickview_p.h>
#include <private/qquickaccessibleattached_p.h>

namespace orvanta {
namespace {

bool isButton(const QObject *item)
{
    return item && item->inherits("QQuickAbstractButton");
}

// What a click does to a checkable button: a checked radio (or any button of an exclusive group)
// stays checked, any other one changes; `toggled` follows a change, as it does a click.
void toggleAsAClick(QQuickItem *button)
{
    const bool wasChecked = button->property("checked").toBool();
    const bool keepsChecked = wasChecked && (button->inherits("QQuickRadioButton") ||
                                             button->property("autoExclusive").toBool());
    if (keepsChecked)
        return;
    button->setProperty("checked", !wasChecked);
    if (button->property("checked").toBool() != wasChecked)
        QMetaObject::invokeMethod(button, "toggled");
}

// The item under `under` (depth first) that is a menu of the menu bar holding `menu`, or null.
QQuickItem *findMenuBarItem(QQuickItem *under, const QObject *menu, int depth = 0)
{
    if (!under || depth > 8)
        return nullptr;
    for (QQuickItem *child : under->childItems()) {
        if (child->inherits("QQuickMenuBarItem") &&
            child->property("menu").value<QObject *>() == menu)
            return child;
        if (QQuickItem *found = findMenuBarItem(child, menu, depth + 1))
            return found;
    }
    return nullptr;
}

class AccessibleWindow final : public QAccessibleQuickWindow {
public:
    using QAccessibleQuickWindow::QAccessibleQuickWindow;

    int childCount() const override { return int(children().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QAccessibleInterface *> all = children();
        return index >= 0 && index < all.size() ? all.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return int(children().indexOf(const_cast<QAccessibleInterface *>(child)));
    }

private:
    // Qt Quick's children of the window, but for the open menus of the menu bar (children of
    // their menu there).
    QList<QAccessibleInterface *> children() const
    {
        QList<QAccessibleInterface *> out;
        const int count = QAccessibleQuickWindow::childCount();
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface *child = QAccessibleQuickWindow::child(i);
            if (!child)
                continue;
            if (menuBarItemOfPopup(qobject_cast<QQuickItem *>(child->object())))
                continue;
            out.append(child);
        }
        return out;
    }
};

} // namespace

QStringList accessibleActionNames(const QQuickItem *item, QStringList names)
{
    if (!isButton(item))
        return names;
    const QString press = QAccessibleActionInterface::pressAction();
    names.removeAll(press);
    names.prepend(press);
    return names;
}

bool doAccessibleButtonAction(QQuickItem *item, const QString &action)
{
    if (!isButton(item))
        return false;
    const bool checkable = item->property("checkable").toBool();
    if (action != QAccessibleActionInterface::pressAction() &&
        !(checkable && action == QAccessibleActionInterface::toggleAction()))
        return false;
    // What QML says the action does comes first.
    if (QQuickAccessibleAttached *attached = QQuickAccessibleAttached::attachedProperties(item))
        if (attached->doAction(action))
            return true;
    // A greyed control does nothing, as it does on a click.
    if (!item->isEnabled())
        return true;
    if (checkable)
        toggleAsAClick(item);
    // A menu item runs its command and closes its menu, a menu of the menu bar opens or closes:
    // both follow their click.
    QMetaObject::invokeMethod(item, "clicked");
    return true;
}

QStringList accessibleKeyBindings(const QQuickItem *item, const QString &action)
{
    if (!item || !item->inherits("QQuickMenuItem") ||
        action != QAccessibleActionInterface::pressAction())
        return {};
    const QString hint = item->property("hint").toString();
    return hint.isEmpty() ? QStringList() : QStringList{hint};
}

QQuickItem *menuBarItemOfPopup(const QQuickItem *item)
{
    if (!item || !item->inherits("QQuickPopupItem"))
        return nullptr;
    const QObject *menu = item->parent();
    if (!menu || !menu->inherits("QQuickMenu"))
        return nullptr;
    // A menu of the menu bar is the bar's own object; a menu elsewhere (a context menu) is not.
    auto *bar = qobject_cast<QQuickItem *>(menu->parent());
    if (!bar || !bar->inherits("QQuickMenuBar"))
        return nullptr;
    return findMenuBarItem(bar, menu);
}

QQuickItem *openPopupOfMenuBarItem(const QQuickItem *item)
{
    if (!item || !item->inherits("QQuickMenuBarItem"))
        return nullptr;
    const QObject *menu = item->property("menu").value<QObject *>();
    if (!menu)
        return nullptr;
    // The menu's content lies on its popup item.
    const auto *content = menu->property("contentItem").value<QQuickItem *>();
    QQuickItem *popup = content ? content->parentItem() : nullptr;
    if (!popup || !popup->inherits("QQuickPopupItem") || !popup->isVisible())
        return nullptr;
    return popup;
}

QAccessibleInterface *newAccessibleWindow(QQuickWindow *window)
{
    return new AccessibleWindow(window);
}

} // namespace orvanta
