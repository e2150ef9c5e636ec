#include "cpp/QmlModule.h"

#include "cpp/AccessibleItems.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace orvanta {

void addOrvantaModule(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    installAccessibleItems();
}

void deleteWindow(QObject *window)
{
    if (!window)
        return;
    // (Picked out before any goes: an item takes its own children with it.)
    QList<QQuickItem *> menuBarItems = window->findChildren<QQuickItem *>();
    menuBarItems.removeIf(
        [](const QQuickItem *item) { return !item->inherits("QQuickMenuBarItem"); });
    qDeleteAll(menuBarItems);
    delete window;
}

} // namespace orvanta
