import QtQuick
import QtQuick.Templates as T
import Orvanta

// The window's menus, as a Linux desktop application has them: File (Quit), Edit (the text
// commands, acting on the text field last in use) and Help (About). None opens a second window,
// and there is no update command: updates come from the system's package manager.
T.MenuBar {
    id: bar

    // The text field the Edit commands act on: the last one that had keyboard focus, a TextInput
    // or a TextEdit (which share no type that has the properties the commands read).
    property var textTarget: null

    signal aboutRequested()
    signal quitRequested()

    // Where keyboard focus was before F10 brought it to the menus; Escape hands it back there.
    property Item focusBefore: null

    // Keyboard focus on the first menu (F10, as on GNOME and KDE): Left and Right move between
    // the menus, Down, Space, Return or Enter open one, Escape leaves the menus.
    function focusFirstMenu() {
        const first = bar.itemAt(0)
        if (!first || first.activeFocus)
            return
        bar.focusBefore = KeyboardFocus.inUse(bar)
        first.forceActiveFocus(Qt.ShortcutFocusReason)
    }
    function leaveMenus() {
        const before = bar.focusBefore
        bar.focusBefore = null
        KeyboardFocus.returnTo(before, bar)
    }
    function focusNextMenu(from, step) {
        for (let i = 0; i < bar.count; ++i) {
            if (bar.itemAt(i) === from) {
                bar.itemAt((i + step + bar.count) % bar.count).forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    leftPadding: Theme.controlPaddingH
    topPadding: Theme.controlPaddingV
    bottomPadding: Theme.controlPaddingV
    spacing: Theme.spaceXXS

    Accessible.name: qsTr("Menus")

    contentItem: Row {
        spacing: bar.spacing

        Repeater {
            model: bar.contentModel
        }
    }

    function editText(action) {
        const target = textTarget
        if (!target)
            return
        target.forceActiveFocus()
        target[action]()
    }

    delegate: T.MenuBarItem {
        id: item

        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                 implicitContentHeight + topPadding + bottomPadding)
        topPadding: Theme.paddingXS
        bottomPadding: Theme.paddingXS
        leftPadding: Theme.paddingM
        rightPadding: Theme.paddingM
        font.family: Theme.uiFont.family
        font.pointSize: Theme.body

        Accessible.role: Accessible.MenuItem
        Accessible.name: text.replace("&", "")

        // Lit while the pointer is on it or while it has keyboard focus.
        readonly property bool lit: highlighted || activeFocus

        readonly property AppMenuBar bar: menuBar as AppMenuBar
        Keys.onLeftPressed: item.bar.focusNextMenu(item, -1)
        Keys.onRightPressed: item.bar.focusNextMenu(item, 1)
        Keys.onEscapePressed: item.bar.leaveMenus()
        Keys.onPressed: event => {
            if (event.key !== Qt.Key_Down && event.key !== Qt.Key_Return
                    && event.key !== Qt.Key_Enter)
                return
            event.accepted = true
            if (!event.isAutoRepeat)
                item.clicked()
        }

        contentItem: Text {
            text: item.text.replace("&", "")
            font: item.font
            color: item.lit ? Theme.onTint(Theme.ink) : Theme.text
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
        background: Rectangle {
            implicitHeight: 24
            radius: Theme.radiusS
            color: item.lit ? Theme.ink : "transparent"
        }
    }

    background: Rectangle {
        implicitHeight: 30
        color: Theme.sidebar

        Divider {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }

    component StyledMenu: T.Menu {
        id: menu

        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                contentWidth + leftPadding + rightPadding)
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                 contentHeight + topPadding + bottomPadding)
        padding: Theme.paddingXS
        margins: 0
        overlap: 1

        delegate: Component {
            MenuCommand {}
        }

        contentItem: ListView {
            implicitHeight: contentHeight
            model: menu.contentModel
            interactive: false
            clip: true
            currentIndex: menu.currentIndex
        }

        background: Rectangle {
            implicitWidth: 250
            radius: Theme.radiusM
            color: Theme.surface
            border.width: 1
            border.color: Theme.separator
        }
    }

    component Separator: T.MenuSeparator {
        implicitWidth: 200
        implicitHeight: 9
        contentItem: Divider {}
        topPadding: Theme.paddingXS
        bottomPadding: Theme.paddingXS
        leftPadding: Theme.paddingS
        rightPadding: Theme.paddingS
    }

    StyledMenu {
        title: qsTr("&File")

        MenuCommand {
            text: qsTr("&Quit")
            hint: "Ctrl+Q"
            onTriggered: bar.quitRequested()
        }
    }

    StyledMenu {
        title: qsTr("&Edit")

        MenuCommand {
            text: qsTr("&Undo")
            hint: "Ctrl+Z"
            enabled: !!bar.textTarget && bar.textTarget.canUndo
            onTriggered: bar.editText("undo")
        }
        MenuCommand {
            text: qsTr("&Redo")
            hint: "Ctrl+Shift+Z"
            enabled: !!bar.textTarget && bar.textTarget.canRedo
            onTriggered: bar.editText("redo")
        }
        Separator {}
        MenuCommand {
            text: qsTr("Cu&t")
            hint: "Ctrl+X"
            enabled: !!bar.textTarget && !bar.textTarget.readOnly
                     && bar.textTarget.selectedText !== ""
            onTriggered: bar.editText("cut")
        }
        MenuCommand {
            text: qsTr("&Copy")
            hint: "Ctrl+C"
            enabled: !!bar.textTarget && bar.textTarget.selectedText !== ""
            onTriggered: bar.editText("copy")
        }
        MenuCommand {
            text: qsTr("&Paste")
            hint: "Ctrl+V"
            enabled: !!bar.textTarget && !bar.textTarget.readOnly && bar.textTarget.canPaste
            onTriggered: bar.editText("paste")
        }
        Separator {}
        MenuCommand {
            text: qsTr("Select &All")
            hint: "Ctrl+A"
            enabled: !!bar.textTarget
            onTriggered: bar.editText("selectAll")
        }
    }

    StyledMenu {
        title: qsTr("&Help")

        MenuCommand {
            text: qsTr("&About Orvanta Wallet")
            onTriggered: bar.aboutRequested()
        }
    }
}
