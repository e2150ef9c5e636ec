#pragma once
// The window's QML module "Orvanta" is compiled into the program: its QML files and images are
// resources under qrc:/qt/qml/Orvanta and its types are registered by its static plugin. An engine
// that is to import it is handed to addOrvantaModule first.

class QQmlEngine;

namespace orvanta {

void addOrvantaModule(QQmlEngine &engine);

} // namespace orvanta
