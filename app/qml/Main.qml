import QtQuick
import Orvanta

// The application's one window, "Orvanta Wallet", no smaller than 860 by 600: its menus, the root
// view over the model, and the password dialog whenever the key vault needs the person's presence.
//
// The program creates it with the model (and the presence prompt, when it has one):
//     component.createWithInitialProperties({model: appModel, presencePrompt: prompt})
AppWindow {
    id: window

    required property AppModel model
    // The application's PresencePrompt, answered by the password dialog; none in a window that
    // never unlocks the vault.
    property PresencePrompt presencePrompt: null

    title: qsTr("Orvanta Wallet")
    // The root view is no smaller than 860 by 600; the menu bar comes on top.
    minimumWidth: 860
    minimumHeight: 600 + (menuBar ? menuBar.implicitHeight : 0)
    width: 1040
    height: 760

    menuBar: AppMenuBar {
        id: menus
        onAboutRequested: window.showAbout()
        onQuitRequested: Qt.quit()
    }

    // The Edit menu acts on the text field that last had keyboard focus.
    onActiveFocusItemChanged: {
        const item = activeFocusItem
        if (item && typeof item.selectAll === "function" && typeof item.paste === "function")
            menus.textTarget = item
    }

    Shortcut {
        // (Qt 6.4's linter does not know the StandardKey enumeration.)
        sequences: [StandardKey.Quit] // qmllint disable unqualified
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    RootView {
        anchors.fill: parent
        model: window.model
    }

    // (Not `pragma ComponentBehavior: Bound`: Qt 6.4's Loader cannot create a bound component. The
    // components below read the view's ids, which the linter's unqualified check is told to allow.)
    // qmllint disable unqualified

    // Help, About: made when asked for, gone once closed.
    function showAbout() {
        about.active = true
    }
    Loader {
        id: about
        active: false
        sourceComponent: AboutSheet {
            Component.onCompleted: open()
            onClosed: about.active = false
        }
    }

    // The password dialog, made the first time the vault asks: most starts never ask.
    Loader {
        id: presence
        active: false
        sourceComponent: PresenceDialog {
            prompt: window.presencePrompt
        }
    }
    function showPresenceDialog() {
        if (window.presencePrompt !== null && window.presencePrompt.active)
            presence.active = true
    }
    Component.onCompleted: showPresenceDialog()

    Connections {
        target: window.presencePrompt
        ignoreUnknownSignals: true
        function onActiveChanged() {
            window.showPresenceDialog()
        }
        // A forgotten device password: the device key is given up and the restore sheet opens.
        function onRecoveryRequested() {
            window.model.forgetDeviceKey()
        }
    }
    // qmllint enable unqualified
}
