#include "KeyboardFocus.h"
#include "ModalScope.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QQuickWindow>

namespace orvanta {

namespace {

// Whether the person's last input was a key rather than a click. (Seen by the application,
// since a key that a shortcut takes, such as Escape closing a sheet, never reaches the window.)
class InputWatch final : public QObject {
public:
    static InputWatch &instance()
    {
        // One for the application, made again should a later application replace it.
        static QPointer<InputWatch> watch;
        if (!watch) {
            watch = new InputWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
        return *watch;
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut: byKeyboard_ = true; break;
        case QEvent::MouseButtonPress: byKeyboard_ = false; break;
        default: break;
        }
        return false;
    }

    // Focus moved as the person works: as Tab moves it after a key (the focus ring shows), without
    // the ring after a click.
    Qt::FocusReason reason() const
    {
        return byKeyboard_ ? Qt::TabFocusReason : Qt::OtherFocusReason;
    }

private:
    using QObject::QObject;
    bool byKeyboard_ = false;
};

// What the module keeps of one window's focus: the last item in use and the view shown.
class FocusTrail final : public QObject {
public:
    explicit FocusTrail(QQuickWindow *window) : QObject(window)
    {
        setObjectName(QStringLiteral("orvantaFocusTrail"));
        InputWatch::instance();
        connect(window, &QQuickWindow::activeFocusItemChanged, this, [this, window] {
            if (!KeyboardFocus::isNowhere(window))
                last = window->activeFocusItem();
            else
                // Once what went with the focus has gone (a sheet that a finished restore took
                // away with the view that opened it).
                QMetaObject::invokeMethod(
                    this, [this, window] { recover(window); }, Qt::QueuedConnection);
        });
        if (!KeyboardFocus::isNowhere(window))
            last = window->activeFocusItem();
    }

    Qt::FocusReason reason() const { return InputWatch::instance().reason(); }

    // Focus is nowhere and the item that had it is gone or hidden: the first control of the
    // topmost open sheet, or of the view shown, takes it.
    void recover(QQuickWindow *window);

    QPointer<QQuickItem> last;
    QPointer<QQuickItem> view;
};

FocusTrail *trailOf(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    const auto children = window->findChildren<QObject *>(QStringLiteral("orvantaFocusTrail"),
                                                          Qt::FindDirectChildrenOnly);
    for (QObject *child : children)
        if (auto *trail = dynamic_cast<FocusTrail *>(child))
            return trail;
    return new FocusTrail(window);
}

// The popup (a sheet, a menu) whose item holds `item`, or null for the window's own content.
QObject *popupOf(const QQuickItem *item)
{
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p->parent() && p->parent()->inherits("QQuickPopup"))
            return p->parent();
    return nullptr;
}

bool inMenu(const QQuickItem *item)
{
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p->inherits("QQuickMenuBar"))
            return true;
    const QObject *popup = popupOf(item);
    return popup && popup->inherits("QQuickMenu");
}

// Focus to `item` for `reason`. (An item that has it already keeps its old reason otherwise: Qt
// Quick gave it back on its own as the popup closed.)
void focus(QQuickItem *item, Qt::FocusReason reason)
{
    item->forceActiveFocus(reason);
    if (item->metaObject()->indexOfProperty("focusReason") >= 0)
        item->setProperty("focusReason", QVariant::fromValue(reason));
}

// Shown in its window and taking input.
bool canTakeFocus(const QQuickItem *item, const QQuickWindow *window)
{
    return item && window && item->window() == window && item->isVisible() && item->isEnabled();
}

// The first control of the topmost open modal sheet of `window`, or else of the view shown.
QQuickItem *firstShownControl(QQuickWindow *window, QQuickItem *view)
{
    if (QQuickItem *sheet = ModalScope::topModalSheet(window))
        return KeyboardFocus::firstControl(sheet);
    return KeyboardFocus::firstControl(view);
}

void FocusTrail::recover(QQuickWindow *window)
{
    if (!KeyboardFocus::isNowhere(window) ||
        (last && last->window() == window && last->isVisible()))
        return;
    if (QQuickItem *first = firstShownControl(window, view))
        focus(first, reason());
}

} // namespace

KeyboardFocus::KeyboardFocus(QObject *parent) : QObject(parent)
{
    InputWatch::instance();
}

bool KeyboardFocus::isNowhere(QQuickWindow *window)
{
    if (!window)
        return true;
    QQuickItem *focused = window->activeFocusItem();
    if (!focused || focused == window->contentItem())
        return true;
    // An ApplicationWindow's own content item (its `contentItem` stands for that one).
    if (focused == window->property("contentItem").value<QQuickItem *>())
        return true;
    // A focus scope that is no stop of its own and no sheet (a Loader whose item had focus).
    if (focused->isFocusScope() && !focused->activeFocusOnTab() && !popupOf(focused))
        return true;
    return inMenu(focused);
}

void KeyboardFocus::watch(QQuickWindow *window)
{
    trailOf(window);
}

QQuickItem *KeyboardFocus::inUse(QQuickItem *item)
{
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window)
        return nullptr;
    FocusTrail *trail = trailOf(window);
    return isNowhere(window) ? trail->last.data() : window->activeFocusItem();
}

QQuickItem *KeyboardFocus::firstControl(QQuickItem *scope)
{
    if (!scope || !scope->window())
        return nullptr;
    QQuickItem *next = scope->nextItemInFocusChain(true);
    return next && scope->isAncestorOf(next) ? next : nullptr;
}

void KeyboardFocus::give(QQuickItem *item)
{
    if (item && item->window())
        focus(item, trailOf(item->window())->reason());
}

void KeyboardFocus::returnTo(QQuickItem *opener, QQuickItem *anchor)
{
    QQuickWindow *window = opener && opener->window() ? opener->window()
                           : anchor                   ? anchor->window()
                                                      : nullptr;
    if (!window)
        return;
    // Another sheet still open has it.
    const QObject *focusedPopup = popupOf(window->activeFocusItem());
    if (!isNowhere(window) && focusedPopup && focusedPopup != popupOf(opener))
        return;
    const Qt::FocusReason why = trailOf(window)->reason();
    if (canTakeFocus(opener, window)) {
        focus(opener, why);
        return;
    }
    // Still shown but greyed (a "Review" whose form was emptied): the control before it, in the
    // same sheet or in the window's own content.
    if (opener && opener->window() == window && opener->isVisible()) {
        QQuickItem *before = opener->nextItemInFocusChain(false);
        if (canTakeFocus(before, window) && before != opener &&
            popupOf(before) == popupOf(opener)) {
            focus(before, why);
            return;
        }
    }
    // Gone or hidden: the first control of the view shown, or of the sheet still open over it
    // (where the opener sat hidden), never one behind a sheet.
    if (QQuickItem *first = firstShownControl(window, trailOf(window)->view))
        focus(first, why);
}

void KeyboardFocus::showView(QQuickItem *view)
{
    QQuickWindow *window = view ? view->window() : nullptr;
    if (!window)
        return;
    trailOf(window)->view = view;
    if (!isNowhere(window))
        return;
    if (QQuickItem *first = firstControl(view))
        focus(first, trailOf(window)->reason());
}

} // namespace orvanta
