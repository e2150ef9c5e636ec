#pragma once
// Reading a program's accessibility tree as a screen reader does, through libatspi: the
// program's application on the desktop, its nodes with their role, name, states, text and
// actions (which a reader or a switch presses), and the events the program sends. Nodes hold a
// reference of their own.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <atspi/atspi.h>

namespace atspitest {

struct GObjectUnref {
    void operator()(void *object) const
    {
        if (object)
            g_object_unref(object);
    }
};
using Ref = std::shared_ptr<AtspiAccessible>;

inline Ref adopt(AtspiAccessible *accessible)
{
    return Ref(accessible, GObjectUnref());
}

inline QString takeString(gchar *text)
{
    const QString out = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return out;
}

class Node {
public:
    Node() = default;
    explicit Node(Ref accessible) : accessible_(std::move(accessible)) {}

    explicit operator bool() const { return bool(accessible_); }
    AtspiAccessible *get() const { return accessible_.get(); }

    QString name() const { return takeString(atspi_accessible_get_name(get(), nullptr)); }
    QString description() const
    {
        return takeString(atspi_accessible_get_description(get(), nullptr));
    }
    QString role() const { return takeString(atspi_accessible_get_role_name(get(), nullptr)); }
    bool has(AtspiStateType state) const
    {
        AtspiStateSet *set = atspi_accessible_get_state_set(get());
        const bool in = set && atspi_state_set_contains(set, state);
        if (set)
            g_object_unref(set);
        return in;
    }
    Node parent() const
    {
        AtspiAccessible *parent = atspi_accessible_get_parent(get(), nullptr);
        return parent ? Node(adopt(parent)) : Node();
    }
    std::vector<Node> children() const
    {
        std::vector<Node> out;
        const int count = atspi_accessible_get_child_count(get(), nullptr);
        for (int i = 0; i < count; ++i)
            if (AtspiAccessible *child = atspi_accessible_get_child_at_index(get(), i, nullptr))
                out.emplace_back(adopt(child));
        return out;
    }
    // The whole text of its Text interface, or nothing without one.
    std::optional<QString> text() const
    {
        AtspiText *text = atspi_accessible_get_text_iface(get());
        if (!text)
            return std::nullopt;
        const QString out = takeString(atspi_text_get_text(text, 0, -1, nullptr));
        g_object_unref(text);
        return out;
    }
    int characterCount() const
    {
        AtspiText *text = atspi_accessible_get_text_iface(get());
        if (!text)
            return -1;
        const int count = atspi_text_get_character_count(text, nullptr);
        g_object_unref(text);
        return count;
    }
    // The names of its actions ("Press", "SetFocus", ...) and the key binding each gives.
    struct Action {
        QString name;
        QString keyBinding;
    };
    std::vector<Action> actions() const
    {
        std::vector<Action> out;
        AtspiAction *action = atspi_accessible_get_action_iface(get());
        if (!action)
            return out;
        const int count = atspi_action_get_n_actions(action, nullptr);
        for (int i = 0; i < count; ++i)
            out.push_back({takeString(atspi_action_get_action_name(action, i, nullptr)),
                           takeString(atspi_action_get_key_binding(action, i, nullptr))});
        g_object_unref(action);
        return out;
    }
    // Does the action of that name as a reader does; what the program answered (false also when
    // it has no such action).
    bool doAction(const QString &name) const
    {
        AtspiAction *action = atspi_accessible_get_action_iface(get());
        if (!action)
            return false;
        bool done = false;
        const int count = atspi_action_get_n_actions(action, nullptr);
        for (int i = 0; i < count; ++i)
            if (takeString(atspi_action_get_action_name(action, i, nullptr)) == name) {
                done = atspi_action_do_action(action, i, nullptr);
                break;
            }
        g_object_unref(action);
        return done;
    }

    // Its centre on the screen.
    QPoint centre() const { return extents().center(); }

    // Every node under this one, depth first (reading order).
    void collect(std::vector<Node> &out, int depth = 0) const
    {
        if (depth > 64)
            return;
        for (const Node &child : children()) {
            out.push_back(child);
            child.collect(out, depth + 1);
        }
    }
    std::vector<Node> all() const
    {
        std::vector<Node> out;
        collect(out);
        return out;
    }
    // The nodes of this role and name under this one that are on the screen.
    std::vector<Node> find(const QString &role, const QString &name) const
    {
        std::vector<Node> found;
        for (const Node &node : all())
            if (node.role() == role && node.name() == name && node.has(ATSPI_STATE_SHOWING))
                found.push_back(node);
        return found;
    }
    // One line a node, indented, for a failure's message.
    std::string describe(int depth = 0) const
    {
        std::string out;
        for (const Node &child : children()) {
            out += std::string(size_t(depth) * 2, ' ') + child.role().toStdString() + " \"" +
                   child.name().toStdString() + "\"\n";
            out += child.describe(depth + 1);
        }
        return out;
    }

    // Where it is on the screen and how large, read through its Component interface; an empty
    // rectangle for a node without one.
    QRect extents() const
    {
        AtspiComponent *component = atspi_accessible_get_component_iface(get());
        if (!component)
            return {};
        AtspiRect *rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
        g_object_unref(component);
        if (!rect)
            return {};
        const QRect out(rect->x, rect->y, rect->width, rect->height);
        g_free(rect);
        return out;
    }

private:
    Ref accessible_;
};

// The application of process `pid` on the desktop, once it is there.
inline Node application(qint64 pid, std::chrono::milliseconds timeout)
{
    Node found;
    [[maybe_unused]] const bool there = QTest::qWaitFor(
        [&] {
            Node desktop(adopt(atspi_get_desktop(0)));
            for (const Node &app : desktop.children())
                if (atspi_accessible_get_process_id(app.get(), nullptr) == pid) {
                    found = app;
                    return true;
                }
            return false;
        },
        int(timeout.count()));
    return found;
}

// Waits until `under` holds exactly one node of that role and name; that node.
inline Node waitForNode(const Node &under, const QString &role, const QString &name,
                        std::chrono::milliseconds timeout)
{
    Node found;
    [[maybe_unused]] const bool there = QTest::qWaitFor(
        [&] {
            const std::vector<Node> nodes = under.find(role, name);
            if (nodes.size() != 1)
                return false;
            found = nodes.front();
            return true;
        },
        int(timeout.count()));
    return found;
}

// Records the text of every object:text-changed event on the desktop while it lives.
class TextEvents {
public:
    TextEvents()
    {
        listener_ = atspi_event_listener_new(
            [](AtspiEvent *event, void *self) {
                if (G_VALUE_HOLDS_STRING(&event->any_data))
                    static_cast<TextEvents *>(self)->texts.append(
                        QString::fromUtf8(g_value_get_string(&event->any_data)));
                g_boxed_free(ATSPI_TYPE_EVENT, event);
            },
            this, nullptr);
        atspi_event_listener_register(listener_, "object:text-changed", nullptr);
    }
    ~TextEvents()
    {
        atspi_event_listener_deregister(listener_, "object:text-changed", nullptr);
        g_object_unref(listener_);
    }
    TextEvents(const TextEvents &) = delete;
    TextEvents &operator=(const TextEvents &) = delete;

    QStringList texts;

private:
    AtspiEventListener *listener_ = nullptr;
};

// Records every event of the given kinds ("object:state-changed", "object:children-changed",
// "object:property-change:accessible-name", ...) on the desktop while it lives: its type, the
// role and name of its source as they were when it arrived, its details and any text it carries.
class Events {
public:
    struct Event {
        QString type;
        QString role;
        QString name;
        int detail1 = 0;
        int detail2 = 0;
        QString text;
        Node source;
    };

    explicit Events(QStringList types) : types_(std::move(types))
    {
        listener_ = atspi_event_listener_new(
            [](AtspiEvent *event, void *self) {
                Event out;
                out.type = QString::fromUtf8(event->type);
                if (event->source) {
                    out.source = Node(adopt(ATSPI_ACCESSIBLE(g_object_ref(event->source))));
                    out.role = out.source.role();
                    out.name = out.source.name();
                }
                out.detail1 = event->detail1;
                out.detail2 = event->detail2;
                if (G_VALUE_HOLDS_STRING(&event->any_data))
                    out.text = QString::fromUtf8(g_value_get_string(&event->any_data));
                static_cast<Events *>(self)->events.push_back(std::move(out));
                g_boxed_free(ATSPI_TYPE_EVENT, event);
            },
            this, nullptr);
        for (const QString &type : types_)
            atspi_event_listener_register(listener_, type.toUtf8().constData(), nullptr);
    }
    ~Events()
    {
        for (const QString &type : types_)
            atspi_event_listener_deregister(listener_, type.toUtf8().constData(), nullptr);
        g_object_unref(listener_);
    }
    Events(const Events &) = delete;
    Events &operator=(const Events &) = delete;

    // Waits until an event that `match` accepts has arrived (or `timeout` passes); whether one
    // has.
    template <typename Match>
    bool waitFor(Match match, std::chrono::milliseconds timeout)
    {
        return QTest::qWaitFor([&] { return std::any_of(events.begin(), events.end(), match); },
                               int(timeout.count()));
    }
    // One line an event, for a failure's message.
    std::string describe() const
    {
        std::string out;
        for (const Event &event : events)
            out += event.type.toStdString() + " " + std::to_string(event.detail1) + " on " +
                   event.role.toStdString() + " \"" + event.name.toStdString() + "\"" +
                   (event.text.isEmpty() ? "" : " \"" + event.text.toStdString() + "\"") + "\n";
        return out;
    }

    std::vector<Event> events;

private:
    QStringList types_;
    AtspiEventListener *listener_ = nullptr;
};

} // namespace atspitest
