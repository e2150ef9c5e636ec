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
        onAboutRequested: about.open()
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

    AboutSheet {
        id: about
    }

    // (Not `pragma ComponentBehavior: Bound`: Qt 6.4's Loader cannot create a bound component. The
    // components below read the view's ids, which the linter's unqualified check is told to allow.)
    // qmllint disable unqualified
    Loader {
        active: window.presencePrompt !== null
        sourceComponent: PresenceDialog {
            prompt: window.presencePrompt
        }
    }

    // A forgotten device password: the device key is given up and the restore sheet opens.
    Connections {
        target: window.presencePrompt
        ignoreUnknownSignals: true
        function onRecoveryRequested() {
            window.model.forgetDeviceKey()
        }
    }
    // qmllint enable unqualified
}
