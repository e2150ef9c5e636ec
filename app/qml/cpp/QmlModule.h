#pragma once
// The window's QML module "Orvanta" is compiled into the program: its QML files and images are
// resources under qrc:/qt/qml/Orvanta and its types are registered by its static plugin. An engine
// that is to import it is handed to addOrvantaModule first; a window made from it goes with
// deleteWindow.

class QObject;
class QQmlEngine;

namespace orvanta {

void addOrvantaModule(QQmlEngine &engine);

// Deletes `window`, a window made from the module's QML, with its menu bar's items before the
// rest. (Qt Quick 6.4 deletes a menu bar's menus before the items that open them. While a screen
// reader listens, each item reports itself hidden as it goes and is read with its menu already
// gone, which crashes the program as the window closes.)
void deleteWindow(QObject *window);

// Owns a window as a std::unique_ptr<QObject, WindowDeleter>.
struct WindowDeleter {
    void operator()(QObject *window) const { deleteWindow(window); }
};

} // namespace orvanta
