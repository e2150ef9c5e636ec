#pragma once
// The platform services that the views use directly, as QML singletons of the module: `Appearance`
// (light or dark, following the desktop) and `Clipboard` (copying, with the clearing of secrets).
// Each engine gets its own instance, owned by the engine.

#include "platform/Appearance.h"
#include "platform/Clipboard.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace orvanta {

struct AppearanceSingleton {
    Q_GADGET
    QML_FOREIGN(orvanta::Appearance)
    QML_NAMED_ELEMENT(Appearance)
    QML_SINGLETON

public:
    static Appearance *create(QQmlEngine *, QJSEngine *) { return new Appearance(); }
};

struct ClipboardSingleton {
    Q_GADGET
    QML_FOREIGN(orvanta::Clipboard)
    QML_NAMED_ELEMENT(Clipboard)
    QML_SINGLETON

public:
    static Clipboard *create(QQmlEngine *, QJSEngine *) { return new Clipboard(); }
};

} // namespace orvanta
