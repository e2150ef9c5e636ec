import QtQuick
import QtTest
import Orvanta
import "helpers.js" as H

// The application's window: its title and smallest size, menus that open no second window and
// offer no update command, About over the window, and the Edit menu acting on the text field in
// use.
Item {
    id: root
    width: 200
    height: 100

    Component {
        id: mainWindow
        Main {
            visible: true
        }
    }

    TestCase {
        name: "Main"
        when: windowShown

        property var window: null

        function init() {
            harness.reset()
            window = createTemporaryObject(mainWindow, root, { model: harness.makeModel() })
            verify(window)
            waitForRendering(window.contentItem)
        }

        function menuBarItem(title) {
            return H.byName(window.menuBar, title, Accessible.MenuItem)
        }

        function command(label) {
            return H.byName(H.sceneOf(window.contentItem), label, Accessible.MenuItem)
        }

        function test_titleAndSize() {
            compare(window.title, "Orvanta Wallet")
            compare(window.minimumWidth, 860)
            compare(window.minimumHeight - window.menuBar.height, 600)
            verify(window.width >= 860 && window.height >= 600)
            // Onboarding fills it while there is no wallet.
            verify(H.byName(window.contentItem, "Create a new wallet") !== null)
        }

        function test_menus() {
            const bar = window.menuBar
            const titles = []
            const commands = []
            for (let i = 0; i < bar.count; ++i) {
                const menu = bar.menuAt(i)
                titles.push(menu.title.replace("&", ""))
                for (let j = 0; j < menu.count; ++j) {
                    const item = menu.itemAt(j)
                    if (item.text !== undefined && item.text !== "")
                        commands.push(item.text.replace("&", ""))
                }
            }
            compare(titles, ["File", "Edit", "Help"])
            compare(commands, ["Quit", "Undo", "Redo", "Cut", "Copy", "Paste", "Select All",
                               "About Orvanta Wallet"])
        }

        function test_aboutOpensOverTheWindow() {
            mouseClick(menuBarItem("Help"))
            tryVerify(() => command("About Orvanta Wallet") !== null)
            mouseClick(command("About Orvanta Wallet"))
            const scene = H.sceneOf(window.contentItem)
            tryVerify(() => H.byName(scene, "OK") !== null)
            verify(H.byName(scene, "Orvanta Wallet", Accessible.StaticText) !== null)
            // Escape puts it away.
            keyClick(Qt.Key_Escape)
            tryVerify(() => H.byName(scene, "OK") === null)
        }

        function test_pasteGoesToTheFieldInUse() {
            Clipboard.copy("pasted key", false)
            const field = H.byObjectName(window.contentItem, "keyField")
            mouseClick(field)
            verify(field.activeFocus)
            mouseClick(menuBarItem("Edit"))
            tryVerify(() => command("Paste") !== null && command("Paste").enabled)
            mouseClick(command("Paste"))
            compare(field.text, "pasted key")
            verify(field.activeFocus)
            Clipboard.settlePending()
        }
    }
}
