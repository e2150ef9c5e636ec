#pragma once
// What the window tells a screen reader on the desktop's accessibility bus that Qt Quick 6.4 does
// not tell it by itself. Exposed to QML as the singleton `Announce`.
// - A message shown in answer to something the person did (an error under a field, a result, a
//   banner) is a node of role notification, named by its text. Qt 6.4 has no announcement event
//   and no live-region attributes; a reader speaks a notification when the node reports itself
//   showing (object:state-changed:showing), so the node reports that when it appears and again
//   each time its text changes, and keyboard focus stays where it is.
// - A control that turns greyed or usable sends object:state-changed:enabled and :sensitive
//   (Qt Quick 6.4's items send nothing when `enabled` changes).

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace orvanta {

class Announce final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Announce(QObject *parent = nullptr) : QObject(parent) {}

    // `message`, a shown item with an accessible role, is spoken as it now reads.
    Q_INVOKABLE static void message(QQuickItem *message);

    // Speaks `message` once the changes under way settle (its visibility and text change in one
    // moment, spoken once): as it now reads, unless the reader was told just that already or it
    // has just appeared (Qt Quick reports that by itself). The message keeps `announced` (whether
    // it is one), `text`, `spokenText` (what the reader was last told, "" while hidden) and
    // `appeared` (shown since the last time). QML's Qt.callLater would defer the same, but is a
    // property the QML linter cannot check.
    Q_INVOKABLE static void afterChanges(QQuickItem *message);

    // `control` turned greyed or usable: its enabled and sensitive states are sent as they now
    // are.
    Q_INVOKABLE static void enabledChanged(QQuickItem *control);

private:
    static void speakIfChanged(QQuickItem *message);
};

} // namespace orvanta
