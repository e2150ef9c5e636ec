#pragma once
// Where keyboard focus goes when what held it goes away: a sheet that closes hands focus back to
// the control that opened it, and a view that is shown takes focus on its first control while
// focus is nowhere else. Qt Quick 6.4 leaves focus on the window's content item in both cases (a
// closed popup gives focus to the window, not to its opener; a control that is hidden, disabled
// or destroyed gives it to its focus scope), from where the next Tab starts at the top of the
// window (or, inside a Loader, on the Loader). Exposed to QML as the singleton `KeyboardFocus`.
//
// A window that calls watch() is followed: while focus is nowhere, the control that had it last
// (a button that disabled itself as it was pressed, such as "Review" while it prepares) still
// counts as the one in use; items of the menus are passing through and never count. Once focus
// is nowhere because the item that had it went away or was hidden (a sheet taken away with the
// view that opened it, as after a restore), the first control of the topmost open sheet, or else
// of the view shown, takes it. Focus that
// moves here moves as the person works: after a key, as Tab moves it (the focus ring shows); after
// a click, without the ring, as on the desktop.

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace orvanta {

class KeyboardFocus final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit KeyboardFocus(QObject *parent = nullptr);

    // Follows the focus of `window` from now on; calling it again does nothing.
    Q_INVOKABLE static void watch(QQuickWindow *window);

    // The item in use in the window of `item`: the one with active focus, or, while focus is
    // nowhere (on the window's content item, or passing through a menu), the last one that had
    // it. Null when there is none.
    Q_INVOKABLE static QQuickItem *inUse(QQuickItem *item);

    // Hands focus back to `opener` while it can take it; to the control before it in the Tab
    // order (in the same sheet, or in the window's own content) while it stands but is greyed;
    // and to the first control of the sheet still open (where it sat hidden), or else of the view
    // shown, when it is gone or hidden. `anchor` is any item of the window (the opener may be
    // gone). Nothing moves while focus is in another sheet.
    Q_INVOKABLE static void returnTo(QQuickItem *opener, QQuickItem *anchor);

    // Gives `item` focus as the person works (see above).
    Q_INVOKABLE static void give(QQuickItem *item);

    // `view` is the view shown in its window from now on; while focus is nowhere, its first
    // control takes it.
    Q_INVOKABLE static void showView(QQuickItem *view);

    // The first item under `scope` that Tab reaches, or null.
    Q_INVOKABLE static QQuickItem *firstControl(QQuickItem *scope);

    // Whether focus in `window` is nowhere: on no item, on the window's content item, on a focus
    // scope that Tab does not stop at (a Loader whose item had it), or on an item of a menu.
    static bool isNowhere(QQuickWindow *window);
};

} // namespace orvanta
