import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Orvanta

// The main view: a sidebar of the five sections (with the wallet's name above them and the chain
// status at its foot) beside the detail column, which holds the section's title and the Refresh
// button, the vault banner, the paused-bridge banner and the section's content in a scroll area.
// The two sheets follow the model: the review sheet while model.review holds a payment, the
// backup sheet while model.pendingBackup holds a prompt.
Item {
    id: main

    required property AppModel model

    // The selected section's id, or "" when the selection is cleared (which shows the wallet).
    property string section: "wallet"

    readonly property var sections: [
        { id: "wallet", label: qsTr("Wallet"), symbol: "wallet.bifold" },
        { id: "moveIn", label: qsTr("Move to Orvanta"), symbol: "arrow.down.to.line.circle" },
        { id: "withdraw", label: qsTr("Withdraw to Dogecoin"), symbol: "arrow.up.to.line.circle" },
        { id: "receive", label: qsTr("Receive"), symbol: "qrcode" },
        { id: "settings", label: qsTr("Settings"), symbol: "gearshape" }
    ]
    readonly property int sectionIndex: sections.findIndex(s => s.id === section)
    // The title: the selected section's label, "Wallet" without a selection.
    readonly property string title: sectionIndex >= 0 ? sections[sectionIndex].label : qsTr("Wallet")
    readonly property var paused: model.status !== undefined ? model.status.paused : undefined

    Component.onCompleted: KeyboardFocus.showView(content)

    // The content of a section: the backup-required card stands in for receiving and moving in
    // while a backup of a new key is still required; withdrawing is never held back.
    function contentFor(id, backupRequired) {
        switch (id) {
        case "moveIn": return backupRequired ? backupRequiredCard : moveInView
        case "withdraw": return withdrawView
        case "receive": return backupRequired ? backupRequiredCard : receiveView
        case "settings": return settingsView
        default: return walletView
        }
    }

    // Scrolls the content so that `item` (inside it) is in sight, as keyboard focus moves.
    function reveal(item) {
        const top = item.mapToItem(scroller.contentItem, 0, 0).y
        const bottom = top + item.height
        if (top < scroller.contentY + 8)
            scroller.contentY = Math.max(0, top - 8)
        else if (bottom > scroller.contentY + scroller.height - 8)
            scroller.contentY = Math.min(scroller.contentHeight - scroller.height,
                                         bottom - scroller.height + 8)
    }

    Connections {
        target: main.Window.window
        function onActiveFocusItemChanged() {
            const item = main.Window.window.activeFocusItem
            if (item && item !== scroller && main.isInContent(item))
                main.reveal(item)
        }
    }

    function isInContent(item) {
        for (let p = item; p; p = p.parent) {
            if (p === content)
                return true
        }
        return false
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // Sidebar.
        Rectangle {
            id: sidebar
            objectName: "sidebar"
            Layout.fillHeight: true
            Layout.preferredWidth: sidebarWidth
            color: Theme.sidebar

            // At least 200 wide, 220 to begin with; the person may drag its edge.
            property real sidebarWidth: 220

            ListView {
                id: sectionList
                objectName: "sectionList"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: chainStatus.top
                anchors.leftMargin: Theme.paddingM
                anchors.rightMargin: Theme.paddingM
                clip: true
                spacing: Theme.spaceXXS
                model: main.sections
                currentIndex: main.sectionIndex
                highlightFollowsCurrentItem: false
                activeFocusOnTab: true
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds

                Accessible.role: Accessible.List
                Accessible.name: qsTr("Sections")

                // Up and Down move the selection one row, Home and End to the first and last.
                function select(index) {
                    main.section = main.sections[Math.max(0, Math.min(main.sections.length - 1,
                                                                      index))].id
                }
                Keys.onUpPressed: select(main.sectionIndex - 1)
                Keys.onDownPressed: select(main.sectionIndex + 1)
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Home)
                        select(0)
                    else if (event.key === Qt.Key_End)
                        select(main.sections.length - 1)
                    else
                        return
                    event.accepted = true
                }

                // The wallet's name above the sections; it cannot be selected. Assistive
                // technology reads it once, as the heading "Orvanta Wallet" (the coin beside it
                // says nothing more).
                header: Item {
                    width: ListView.view.width
                    height: 34 + 12 + 20

                    Row {
                        x: 6
                        y: 14 + 6
                        spacing: Theme.spaceL

                        DogecoinCoin {
                            width: 34
                            height: 34
                            Accessible.ignored: true
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 0
                            Accessible.role: Accessible.Heading
                            Accessible.name: qsTr("Orvanta Wallet")

                            StyledText {
                                text: qsTr("Orvanta")
                                textStyle: "headline"
                                Accessible.ignored: true
                            }
                            StyledText {
                                text: qsTr("Wallet")
                                textStyle: "subheadline"
                                color: Theme.slate
                                Accessible.ignored: true
                            }
                        }
                    }
                }

                // (The file is not bound; see its components at the end.)
                // qmllint disable unqualified
                delegate: SidebarRow {
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    label: modelData.label
                    symbol: modelData.symbol
                    selected: index === main.sectionIndex
                    listFocused: sectionList.activeFocus
                    onActivated: main.section = modelData.id
                    onCleared: main.section = ""
                }
                // qmllint enable unqualified
            }

            ChainStatus {
                id: chainStatus
                objectName: "chainStatus"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: Theme.paddingL
                model: main.model
            }
        }

        // The sidebar's edge, which the person can drag.
        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.separator

            MouseArea {
                anchors.fill: parent
                anchors.leftMargin: -3
                anchors.rightMargin: -3
                cursorShape: Qt.SplitHCursor
                property real startX: 0
                onPressed: mouse => startX = mouse.x
                onPositionChanged: mouse => {
                    sidebar.sidebarWidth = Math.max(200, Math.min(340,
                                                    sidebar.sidebarWidth + mouse.x - startX))
                }
            }
        }

        // Detail column.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // The toolbar: the section's title and Refresh.
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                color: Theme.window

                StyledText {
                    objectName: "title"
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.pagePadding
                    anchors.verticalCenter: parent.verticalCenter
                    text: main.title
                    // Above the section's own headings (title2) in size.
                    textStyle: "title1"
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                }
                BorderedButton {
                    objectName: "refreshButton"
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.paddingXXL
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Refresh")
                    symbol: "arrow.clockwise"
                    // What comes of it shows in the chain status.
                    onClicked: main.model.requestRefresh()
                }
                Divider {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                }
            }

            VaultBanner {
                Layout.fillWidth: true
                model: main.model
            }

            Rectangle {
                objectName: "pausedBanner"
                Layout.fillWidth: true
                Layout.preferredHeight: pausedText.implicitHeight + 2 * Theme.paddingM
                visible: main.paused !== undefined && main.paused !== null
                color: Theme.red

                StyledText {
                    id: pausedText
                    anchors.fill: parent
                    anchors.margins: Theme.paddingM
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: Texts.pausedBanner(main.model.status)
                    textStyle: "callout"
                    announced: true
                    font.weight: Theme.demiBold
                    // White on the light red of the light appearance; dark on the pale red of
                    // the dark one, where white would not read.
                    color: Theme.onTint(Theme.red)
                }
            }

            Flickable {
                id: scroller
                objectName: "scroller"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: width
                contentHeight: content.height + 2 * Theme.pagePadding
                boundsBehavior: Flickable.StopAtBounds
                T.ScrollBar.vertical: PageScrollBar {
                    policy: T.ScrollBar.AsNeeded
                    // Named after the section it scrolls.
                    Accessible.name: main.title
                }

                // The view shown: while keyboard focus is nowhere (at first, or once the content
                // that held it has gone), it goes to the section's first control; focus in the
                // sidebar stays there.
                Loader {
                    id: content
                    objectName: "content"
                    x: Theme.pagePadding
                    y: Theme.pagePadding
                    width: Math.max(0, Math.min(720, scroller.width - 2 * Theme.pagePadding))
                    sourceComponent: main.contentFor(main.section, main.model.backupRequired)
                    onLoaded: KeyboardFocus.showView(content)
                }
            }
        }
    }

    // (Not `pragma ComponentBehavior: Bound`: Qt 6.4's Loader cannot create a bound component. The
    // components below read the view's ids, which the linter's unqualified check is told to allow.)
    // qmllint disable unqualified
    Component {
        id: walletView
        WalletView {
            model: main.model
        }
    }
    Component {
        id: moveInView
        MoveInView {
            model: main.model
        }
    }
    Component {
        id: withdrawView
        WithdrawView {
            model: main.model
        }
    }
    Component {
        id: receiveView
        ReceiveView {
            model: main.model
        }
    }
    Component {
        id: settingsView
        SettingsView {
            model: main.model
        }
    }
    Component {
        id: backupRequiredCard
        BackupRequiredCard {
            model: main.model
        }
    }

    SheetSlot {
        objectName: "reviewSlot"
        value: main.model.review
        valueProperty: "payment"
        sheet: Component {
            ReviewSheet {
                model: main.model
            }
        }
        onDismissed: main.model.review = null
    }
    SheetSlot {
        objectName: "backupSlot"
        value: main.model.pendingBackup
        valueProperty: "prompt"
        sheet: Component {
            BackupSheet {
                model: main.model
            }
        }
        onDismissed: main.model.pendingBackup = null
    }
    // qmllint enable unqualified
}
