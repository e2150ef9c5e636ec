#pragma once
// What the window's buttons and menus do when assistive technology acts on them, and where their
// menus sit in the accessibility tree. Qt Quick Controls 6.4 give a button no handler for the
// "Press" action (the bridge answers that it was done, and nothing happens), give a menu item no
// "Press" at all, show no key binding, and hang an open menu off the window. The module's own
// accessible item (cpp/AccessibleItems.h) asks these functions instead:
// - "Press" on any button, link, menu or menu item does what a click does (a checkable one
//   toggles as a click would, a greyed one does nothing); a handler that QML gives the action
//   (Accessible.onPressAction) still comes first;
// - a menu item's "Press" shows the shortcut it shows on the screen (its `hint`, "Ctrl+Q");
// - the menu that opens from a menu of the menu bar is that menu's child, not the window's.

#include <QAccessible>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace orvanta {

// The actions `item` offers, from those Qt Quick gives it: a button's "Press" first and once.
QStringList accessibleActionNames(const QQuickItem *item, QStringList names);

// Does `action` on a button as a click does; false when it is not one this handles (the caller
// goes on with Qt Quick's own handling).
bool doAccessibleButtonAction(QQuickItem *item, const QString &action);

// The key bindings shown for `action` of `item`; none where it shows none.
QStringList accessibleKeyBindings(const QQuickItem *item, const QString &action);

// The menu bar's menu that the popup item `item` (an open menu) belongs to, or null.
QQuickItem *menuBarItemOfPopup(const QQuickItem *item);

// The popup item of the menu of the menu bar's menu `item`, while it is open; null otherwise.
QQuickItem *openPopupOfMenuBarItem(const QQuickItem *item);

// The window's accessible interface, without the open menus that hang off the menu bar.
QAccessibleInterface *newAccessibleWindow(QQuickWindow *window);

} // namespace orvanta
