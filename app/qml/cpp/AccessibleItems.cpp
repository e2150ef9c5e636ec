#include "cpp/AccessibleItems.h"

#include "cpp/AccessibleActions.h"
#include "cpp/ModalScope.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <private/qaccessiblequickitem_p.h>
#include <private/qquickaccessibleattached_p.h>
#include <private/qquickitem_p.h>

#include <memory>
#include <optional>

namespace orvanta {
namespace {

// QQuickTextInput's echo modes: Normal, NoEcho, Password, PasswordEchoOnEdit.
constexpr int kNormalEcho = 0;

bool isMasked(const QObject *object)
{
    if (!object || !object->inherits("QQuickTextInput"))
        return false;
    const QVariant mode = object->property("echoMode");
    return mode.isValid() && mode.toInt() != kNormalEcho;
}

class AccessibleItem final : public QAccessibleQuickItem {
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (!item()->isEnabled())
            state.disabled = true;
        if (masked())
            state.passwordEdit = true;
        // A label is read, not operated: it takes focus only where Tab stops on it.
        if (label())
            state.focusable = item()->activeFocusOnTab();
        // A modal sheet holds the reader as it holds the mouse (ModalScope.h), from the moment it
        // begins to fade in.
        if (ModalScope::isModalSheet(item())) {
            state.modal = true;
            state.invisible = !item()->isVisible();
        }
        if (ModalScope::isBehindModal(item())) {
            state.invisible = true;
            state.focusable = false;
            state.focused = false;
        }
        return state;
    }

    QAccessible::Role role() const override
    {
        if (item()->inherits("QQuickMenuBarItem"))
            return QAccessible::MenuItem;
        // A control of Qt Quick Controls 6.4 reports its own role (a button's, a pane's) over
        // the one QML gave it: the one QML gave wins.
        if (item()->inherits("QQuickControl")) {
            const auto *attached = QQuickAccessibleAttached::attachedProperties(item());
            if (attached && attached->role() != QAccessible::NoRole)
                return attached->role();
        }
        return QAccessibleQuickItem::role();
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Name && QAccessibleQuickItem::role() == QAccessible::PopupMenu)
            return menuName();
        if (type == QAccessible::Name && ModalScope::isModalSheet(item()))
            return sheetName();
        if (!masked())
            return QAccessibleQuickItem::text(type);
        switch (type) {
        case QAccessible::Name: {
            const QVariant name = item()->property("accessibleName");
            if (name.isValid())
                return name.toString();
            return QAccessibleQuickItem::text(type);
        }
        case QAccessible::Value: return shown();
        default: return QAccessibleQuickItem::text(type);
        }
    }

    // A masked field's text is what the screen shows; a label's is what it says.
    QString text(int startOffset, int endOffset) const override
    {
        if (labelText())
            return span(*labelText(), startOffset, endOffset);
        if (!masked())
            return QAccessibleQuickItem::text(startOffset, endOffset);
        return span(shown(), startOffset, endOffset);
    }
    int characterCount() const override
    {
        if (labelText())
            return int(labelText()->size());
        return masked() ? int(shown().size()) : QAccessibleQuickItem::characterCount();
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                             int *end) const override
    {
        if (!masked())
            return QAccessibleQuickItem::textBeforeOffset(offset, boundary, start, end);
        return maskedSpan(offset - 1, boundary, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                            int *end) const override
    {
        if (!masked())
            return QAccessibleQuickItem::textAfterOffset(offset, boundary, start, end);
        return maskedSpan(offset + 1, boundary, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                         int *end) const override
    {
        if (!masked())
            return QAccessibleQuickItem::textAtOffset(offset, boundary, start, end);
        return maskedSpan(offset, boundary, start, end);
    }

    // Buttons, links and menus act as a click does, and an open menu of the menu bar is the child
    // of its menu (cpp/AccessibleActions.h).
    QStringList actionNames() const override
    {
        return accessibleActionNames(item(), QAccessibleQuickItem::actionNames());
    }
    void doAction(const QString &action) override
    {
        if (!doAccessibleButtonAction(item(), action))
            QAccessibleQuickItem::doAction(action);
    }
    QStringList keyBindingsForAction(const QString &action) const override
    {
        return accessibleKeyBindings(item(), action);
    }
    QAccessibleInterface *parent() const override
    {
        if (QQuickItem *menu = menuBarItemOfPopup(item()))
            return QAccessible::queryAccessibleInterface(menu);
        return QAccessibleQuickItem::parent();
    }
    int childCount() const override
    {
        return QAccessibleQuickItem::childCount() + (openPopupOfMenuBarItem(item()) ? 1 : 0);
    }
    QAccessibleInterface *child(int index) const override
    {
        if (index == QAccessibleQuickItem::childCount())
            if (QQuickItem *popup = openPopupOfMenuBarItem(item()))
                return QAccessible::queryAccessibleInterface(popup);
        return QAccessibleQuickItem::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        QQuickItem *popup = openPopupOfMenuBarItem(item());
        if (popup && child && child->object() == popup)
            return QAccessibleQuickItem::childCount();
        return QAccessibleQuickItem::indexOfChild(child);
    }

protected:
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface && label())
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleQuickItem::interface_cast(type);
    }

private:
    bool masked() const { return isMasked(item()); }

    bool label() const
    {
        const QAccessible::Role r = role();
        return r == QAccessible::StaticText || r == QAccessible::Heading;
    }
    // What a label says (its name), unless its text comes from a document of its own (a
    // selectable text, whose document Qt Quick reads).
    std::optional<QString> labelText() const
    {
        if (!label() || textDocument())
            return std::nullopt;
        return QAccessibleQuickItem::text(QAccessible::Name);
    }
    static QString span(const QString &s, int startOffset, int endOffset)
    {
        if (endOffset < 0 || endOffset > s.size())
            endOffset = int(s.size());
        if (startOffset < 0 || startOffset > endOffset)
            return {};
        return s.mid(startOffset, endOffset - startOffset);
    }

    // A menu's name where the place gives it none: its title, without the mnemonic's marker.
    QString menuName() const
    {
        const QString name = QAccessibleQuickItem::text(QAccessible::Name);
        const QObject *menu = item()->parent();
        if (!name.isEmpty() || !menu || !menu->inherits("QQuickMenu"))
            return name;
        return menu->property("title").toString().remove(QLatin1Char('&'));
    }
    // A sheet's name: its title, where Qt Quick has not named it yet (a sheet made before
    // accessibility was active).
    QString sheetName() const
    {
        const QString name = QAccessibleQuickItem::text(QAccessible::Name);
        return name.isEmpty() ? item()->parent()->property("title").toString() : name;
    }
    QString shown() const { return item()->property("displayText").toString(); }

    // One mask character, or all of them: a masked text has no words, sentences or lines.
    QString maskedSpan(int offset, QAccessible::TextBoundaryType boundary, int *start,
                       int *end) const
    {
        const QString s = shown();
        *start = *end = 0;
        if (offset < 0 || offset >= s.size())
            return {};
        if (boundary == QAccessible::CharBoundary) {
            *start = offset;
            *end = offset + 1;
            return s.mid(offset, 1);
        }
        *end = int(s.size());
        return s;
    }
};

QAccessibleInterface *accessibleItemFactory(const QString &className, QObject *object)
{
    // Asked once per class of the object's hierarchy, most derived first: answer the first time.
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (auto *window = qobject_cast<QQuickWindow *>(object))
        return newAccessibleWindow(window);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new AccessibleItem(item);
}

QAccessible::UpdateHandler previousHandler = nullptr;

// Text-change and value-change events of a masked field carry the text that changed; they go on
// with the shown text in its place.
void maskedEventFilter(QAccessibleEvent *event)
{
    QObject *object = event->object();
    const auto forward = [](QAccessibleEvent *e) {
        if (previousHandler) {
            previousHandler(e);
            return;
        }
        // Without a handler of our own, Qt hands the event to the platform's bridge.
        const QAccessible::UpdateHandler self = QAccessible::installUpdateHandler(nullptr);
        QAccessible::updateAccessibility(e);
        QAccessible::installUpdateHandler(self);
    };
    if (!isMasked(object)) {
        forward(event);
        return;
    }
    const QString shown = object->property("displayText").toString();
    switch (event->type()) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated: {
        // The whole shown text replaced: as many mask characters as the screen shows, no more.
        QAccessibleTextUpdateEvent masked(object, 0, QString(), shown);
        forward(&masked);
        return;
    }
    case QAccessible::ValueChanged: return;
    default: forward(event); return;
    }
}

} // namespace

void installAccessibleItems()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The factory installed last is asked first, before Qt Quick's own.
    QAccessible::installFactory(accessibleItemFactory);
    previousHandler = QAccessible::installUpdateHandler(maskedEventFilter);
}

} // namespace orvanta
