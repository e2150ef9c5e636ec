#pragma once
// What a screen reader may reach while a modal sheet is open: the topmost modal sheet and what
// opened above it (its menus, a password dialog over it), and the window's menu bar; the view
// behind, and a sheet under another, read as not showing and not focusable, as they take no
// mouse input either. Qt Quick 6.4 leaves them exposed as showing, enabled and focusable, so the
// module's accessible items (AccessibleItems.h) ask here; sheets tell readers when they open and
// close through the QML singleton `ModalScope`.

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace orvanta {

class ModalScope final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ModalScope(QObject *parent = nullptr) : QObject(parent) {}

    // Makes the sheet whose content is `content` one accessible dialog: its own item (the
    // content's parent), also when no assistive technology was active as it was made (Qt Quick
    // 6.4 gives a sheet its role only then). Its name is its title (AccessibleItems.h).
    Q_INVOKABLE static void makeDialog(QQuickItem *content);

    // A modal sheet of the window of `anchor` (any item of it) opened or closed: the items that
    // went behind it, or came back, are announced as hidden or shown.
    Q_INVOKABLE static void changed(QQuickItem *anchor);

    // Whether `item` lies behind the topmost modal sheet of its window.
    static bool isBehindModal(const QQuickItem *item);

    // Whether `item` is the item of a modal sheet (a popup whose `modal` is set).
    static bool isModalSheet(const QQuickItem *item);

    // The item of the topmost modal sheet shown in `window`, or null.
    static QQuickItem *topModalSheet(const QQuickWindow *window);
};

} // namespace orvanta
