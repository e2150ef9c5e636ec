#pragma once
// Driving a rendered window the way a person with assistive technology does: controls and texts
// are found through the accessibility tree by role and accessible name, pressed with a real mouse
// click at their place on the window, and typed into with real key presses; what the window shows
// is read back as the names of the visible texts, in reading order.
//
// `ViewWindow` loads a piece of QML (an AppWindow of the Orvanta module) with the model as its
// `model` property, and keeps it for the test.

#include "cpp/QmlModule.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace viewtest {

struct Node {
    QAccessibleInterface *iface = nullptr;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QRect rect; // on the screen

    // Whether the control takes input (read from the item itself: Qt Quick's accessibility does
    // not report a disabled control).
    bool enabled() const
    {
        const auto *item = iface ? qobject_cast<const QQuickItem *>(iface->object()) : nullptr;
        return item && item->isEnabled() && !iface->state().disabled;
    }
    QString value() const { return iface ? iface->text(QAccessible::Value) : QString(); }
};

// Every visible node under `root`, depth first (reading order).
inline void collect(QAccessibleInterface *root, std::vector<Node> &out)
{
    if (!root)
        return;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface *child = root->child(i);
        if (!child || child->state().invisible)
            continue;
        const QRect rect = child->rect();
        if (rect.isEmpty() && child->childCount() == 0)
            continue;
        out.push_back({child, child->role(), child->text(QAccessible::Name), rect});
        collect(child, out);
    }
}

class ViewWindow {
public:
    // `qml` is the source of a component whose root is an AppWindow with a required property
    // `model`.
    ViewWindow(const QString &qml, QObject *model, const QVariantMap &properties = {})
    {
        orvanta::addOrvantaModule(engine_);
        QQmlComponent component(&engine_);
        component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/viewtest/Host.qml")));
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            throw std::runtime_error("the window's QML does not load");
        }
        QVariantMap initial = properties;
        initial.insert(QStringLiteral("model"), QVariant::fromValue(model));
        root_.reset(component.createWithInitialProperties(initial));
        window_ = qobject_cast<QQuickWindow *>(root_.get());
        if (!window_) {
            ADD_FAILURE() << component.errorString().toStdString();
            throw std::runtime_error("the window could not be made");
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_));
    }

    ~ViewWindow()
    {
        root_.reset();
        // Objects that QML deleted later go now, while the model still stands.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QQuickWindow *window() const { return window_; }
    QObject *root() const { return root_.get(); }
    QQmlEngine &engine() { return engine_; }

    std::vector<Node> nodes() const
    {
        std::vector<Node> out;
        collect(QAccessible::queryAccessibleInterface(window_), out);
        return out;
    }

    // The nodes of one role and name.
    std::vector<Node> all(QAccessible::Role role, const QString &name) const
    {
        std::vector<Node> found;
        for (const Node &node : nodes())
            if (node.role == role && node.name == name)
                found.push_back(node);
        return found;
    }

    bool shows(QAccessible::Role role, const QString &name) const
    {
        return !all(role, name).empty();
    }
    // A text a person reads, whether a label or a heading: a test reads a text by what it says.
    static bool isText(const Node &node)
    {
        // A message shown in answer to the person is a notification, and text all the same.
        return node.role == QAccessible::StaticText || node.role == QAccessible::Heading ||
               node.role == QAccessible::Notification;
    }
    bool showsText(const QString &text) const
    {
        const std::vector<Node> all = nodes();
        return std::any_of(all.begin(), all.end(),
                           [&](const Node &node) { return isText(node) && node.name == text; });
    }

    // The visible nodes, one a line, for a failure's message.
    std::string describe() const
    {
        std::string out;
        for (const Node &node : nodes())
            out += std::to_string(int(node.role)) + " \"" + node.name.toStdString() + "\"\n";
        return out;
    }

    // The one visible node of that role and name (a test failure, and an empty node, otherwise).
    Node find(QAccessible::Role role, const QString &name) const
    {
        const std::vector<Node> found = all(role, name);
        if (found.size() != 1) {
            ADD_FAILURE() << found.size() << " visible nodes of role " << int(role) << " named \""
                          << name.toStdString() << "\" among\n"
                          << describe();
            return {};
        }
        return found.front();
    }

    Node button(const QString &name) const { return find(QAccessible::Button, name); }

    // The one visible node of that role and name inside the dialog of that title.
    Node findIn(const QString &dialog, QAccessible::Role role, const QString &name) const
    {
        std::vector<Node> under;
        collect(find(QAccessible::Dialog, dialog).iface, under);
        for (const Node &node : under)
            if (node.role == role && node.name == name)
                return node;
        ADD_FAILURE() << "no node of role " << int(role) << " named \"" << name.toStdString()
                      << "\" in the dialog \"" << dialog.toStdString() << "\"";
        return {};
    }
    Node field(const QString &name) const { return find(QAccessible::EditableText, name); }
    // The visible masked fields, in reading order: all of them, or those of one dialog. (Qt Quick
    // gives a masked field no accessible name unless one is set on it.)
    std::vector<Node> maskedFields(const QString &dialog = {}) const
    {
        std::vector<Node> under;
        if (dialog.isEmpty())
            under = nodes();
        else
            collect(find(QAccessible::Dialog, dialog).iface, under);
        std::vector<Node> found;
        for (const Node &node : under)
            if (node.role == QAccessible::EditableText && node.iface->state().passwordEdit)
                found.push_back(node);
        return found;
    }
    // The one masked field (of one dialog).
    Node maskedField(const QString &dialog = {}) const
    {
        const std::vector<Node> found = maskedFields(dialog);
        if (found.size() != 1) {
            ADD_FAILURE() << found.size() << " visible masked fields";
            return {};
        }
        return found.front();
    }

    // The visible texts (labels and headings) under the node of that role and name (the whole
    // window without one), in reading order.
    QStringList texts(QAccessible::Role role = QAccessible::NoRole, const QString &name = {}) const
    {
        std::vector<Node> under;
        if (role == QAccessible::NoRole) {
            under = nodes();
        } else {
            const Node parent = find(role, name);
            collect(parent.iface, under);
        }
        QStringList out;
        for (const Node &node : under)
            if (isText(node) && !node.name.isEmpty())
                out << node.name;
        return out;
    }

    // A mouse click in the middle of the node, where it is once the layouts have settled (a sheet
    // that just grew has moved its buttons).
    void click(const Node &node) const
    {
        ASSERT_TRUE(node.iface) << "nothing to click";
        QQuickTest::qWaitForPolish(window_);
        const QPoint centre = window_->mapFromGlobal(node.iface->rect().center());
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centre);
    }
    void press(const QString &buttonName) const { click(button(buttonName)); }

    // Clicks into the field, selects what it holds and types `text` over it.
    void type(const QString &fieldName, const QString &text) const { type(field(fieldName), text); }
    void type(const Node &node, const QString &text) const
    {
        click(node);
        QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(window_, Qt::Key_Backspace);
        for (const QChar c : text)
            QTest::keyClick(window_, c.toLatin1());
    }

    void key(Qt::Key key) const { QTest::keyClick(window_, key); }

    // Runs the event loop until `done` holds; false when it did not within the limit.
    bool waitFor(const std::function<bool()> &done, int ms = 60'000) const
    {
        return QTest::qWaitFor(done, ms);
    }
    bool waitForText(const QString &text, int ms = 60'000) const
    {
        return waitFor([&] { return showsText(text); }, ms);
    }

    QImage grab() const { return window_->grabWindow(); }

private:
    QQmlEngine engine_;
    std::unique_ptr<QObject, orvanta::WindowDeleter> root_;
    QQuickWindow *window_ = nullptr;
};

// Reads a value of a QML item found by object name (for what has no accessible text, such as a
// drawn QR code).
inline QQuickItem *item(const ViewWindow &window, const char *objectName)
{
    return window.root()->findChild<QQuickItem *>(QString::fromLatin1(objectName));
}

} // namespace viewtest
