#include "cpp/QmlModule.h"

#include "cpp/AccessibleItems.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace orvanta {

void addOrvantaModule(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    installAccessibleItems();
}

} // namespace orvanta
