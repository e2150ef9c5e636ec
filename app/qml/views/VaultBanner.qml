import QtQuick
import QtQuick.Layouts
import Orvanta

// The bar above every section. When the wallet's key can no longer be unlocked (its device key
// was replaced, or its files are missing or damaged), it says so on red and offers to
// restore the wallet from its backup key or to remove it. Otherwise, while the key is not backed
// up, it reminds the user with a way to do it now. Else it shows nothing.
Item {
    id: banner
    objectName: "vaultBanner"

    required property AppModel model

    // The restore sheet is open.
    property bool restoring: false
    // The removal dialog is open.
    property bool confirmRemove: false
    // The outcome of the last failed action: { ok, message }, or null.
    property var result: null

    readonly property bool problem: model.hasVaultProblem
    readonly property bool reminder: !problem && !model.backupConfirmed

    // The text on the red bar: white on the deep red of the light appearance, dark on the pale red
    // of the dark one, where white would not read.
    readonly property color onRed: Theme.onTint(Theme.red)
    // The bars' texts line up with the section's content below them.
    readonly property real inset: Theme.pagePadding

    // The bar shown, made while it is: a wallet that is backed up and unlocks makes neither.
    implicitWidth: bar.implicitWidth
    implicitHeight: bar.implicitHeight
    visible: problem || reminder

    function fail(outcome) {
        // (A banner that went meanwhile reads as null.)
        if (banner && !outcome.ok)
            banner.result = { ok: false, message: outcome.message }
    }

    function backUp() {
        banner.model.revealKey().then(banner.fail)
    }

    function remove() {
        banner.model.removeWallet().then(banner.fail)
    }

    // (Not `pragma ComponentBehavior: Bound`: Qt 6.4's Loader cannot create a bound component. The
    // components below read the view's ids, which the linter's unqualified check is told to allow.)
    // qmllint disable unqualified
    Loader {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        sourceComponent: banner.problem ? problemForm : banner.reminder ? backupForm : null
    }

    // The key no longer unlocks.
    Component {
        id: problemForm
        Rectangle {
            implicitWidth: problemColumn.implicitWidth + 2 * banner.inset
            implicitHeight: problemColumn.implicitHeight + 2 * Theme.paddingL
            color: Theme.red

            ColumnLayout {
                id: problemColumn
                anchors.fill: parent
                anchors.leftMargin: banner.inset
                anchors.rightMargin: banner.inset
                anchors.topMargin: Theme.paddingL
                anchors.bottomMargin: Theme.paddingL
                spacing: Theme.spaceM

                StyledText {
                    Layout.fillWidth: true
                    text: banner.model.vaultProblemMessage
                    textStyle: "callout"
                    announced: true
                    font.weight: Theme.demiBold
                    color: banner.onRed
                }
                RowLayout {
                    spacing: Theme.spaceM

                    BorderedButton {
                        text: qsTr("Restore from backup key\u2026")
                        onClicked: banner.restoring = true
                    }
                    BorderedButton {
                        text: qsTr("Remove this wallet\u2026")
                        destructive: true
                        onClicked: banner.confirmRemove = true
                    }
                }
                // In the bar's own text colour: the usual red would not show on it.
                SymbolLabel {
                    Layout.fillWidth: true
                    visible: !!banner.result
                    symbol: "exclamationmark.triangle.fill"
                    text: banner.result ? banner.result.message : ""
                    color: banner.onRed
                    selectable: true
                    announced: true
                }
            }
        }
    }

    // The key is not backed up yet.
    Component {
        id: backupForm
        Rectangle {
            implicitWidth: backupColumn.implicitWidth + 2 * banner.inset
            implicitHeight: backupColumn.implicitHeight + 2 * Theme.paddingM
            color: Theme.withAlpha(Theme.amber, 0.18)

            ColumnLayout {
                id: backupColumn
                anchors.fill: parent
                anchors.leftMargin: banner.inset
                anchors.rightMargin: banner.inset
                anchors.topMargin: Theme.paddingM
                anchors.bottomMargin: Theme.paddingM
                spacing: Theme.spaceS

                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spaceL

                    StyledText {
                        Layout.fillWidth: true
                        text: qsTr("Your wallet key isn't backed up. If this computer is lost or reset, your DOGE goes with it.")
                        textStyle: "callout"
                        font.weight: Theme.demiBold
                    }
                    PlainButton {
                        text: qsTr("Back up now")
                        onClicked: banner.backUp()
                    }
                }
                ResultLine {
                    Layout.fillWidth: true
                    result: banner.result
                }
            }
        }
    }

    // The device key was given up for a forgotten password: straight to the restore.
    Connections {
        target: banner.model
        ignoreUnknownSignals: true
        function onRestoreRequested() {
            banner.restoring = true
        }
    }

    Loader {
        active: banner.restoring && banner.problem
        sourceComponent: RestoreSheet {
            model: banner.model
            onClosed: banner.restoring = false
            Component.onCompleted: open()
        }
    }

    // Made while the person is asked.
    Loader {
        active: banner.confirmRemove && banner.problem
        sourceComponent: ConfirmationDialog {
            title: qsTr("Remove this wallet from the app?")
            message: qsTr("Its key can't be unlocked on this computer. Its files are kept, moved aside in the app's folder. Without your backup key, its DOGE can't be spent.")
            actionText: qsTr("Remove")
            onAccepted: banner.remove()
            onClosed: banner.confirmRemove = false
            Component.onCompleted: open()
        }
    }
    // qmllint enable unqualified

    onProblemChanged: {
        restoring = false
        confirmRemove = false
        result = null
    }
}
