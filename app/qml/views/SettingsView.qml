import QtQuick
import QtQuick.Layouts
import Orvanta

// The key's backup, the bridge server, the removal of the wallet from this computer, and the
// program's version. The server field shows the server in use each time the view is shown; only
// "Save" changes it, and only to an https address.
ColumnLayout {
    id: view
    objectName: "settingsView"

    required property AppModel model

    // The removal dialog is open.
    property bool confirmRemove: false
    // The outcome of the last action: { ok, message }, or null.
    property var result: null

    spacing: Theme.blockGapXXXL

    Component.onCompleted: showServer()
    onVisibleChanged: if (visible) showServer()

    function showServer() {
        serverField.text = String(view.model.server)
    }

    function fail(outcome) {
        // (A view that went meanwhile reads as null.)
        if (view && !outcome.ok)
            view.result = { ok: false, message: outcome.message }
    }

    function backUp() {
        view.model.revealKey().then(view.fail)
    }

    function save() {
        const entry = KeyTexts.checkServer(serverField.text)
        if (entry.ok)
            view.model.setServer(entry.value)
        view.result = { ok: entry.ok, message: entry.message }
    }

    function remove() {
        const model = view.model
        model.unlockKey(KeyTexts.removeReason()).then(function (outcome) {
            if (!outcome.ok) {
                if (view)
                    view.fail(outcome)
                return
            }
            model.removeVaultFiles()
            model.clearWallet()
        })
    }

    Block {
        title: qsTr("Back up your key")

        StyledText {
            Layout.fillWidth: true
            text: qsTr("This key is your wallet on both networks. Keep a copy in a password manager: if this computer is lost, the key is the only way back to your DOGE.")
        }
        StyledText {
            Layout.fillWidth: true
            text: view.model.backupConfirmed
                  ? qsTr("You've confirmed a backup of this key.")
                  : qsTr("You haven't confirmed a backup of this key yet.")
            textStyle: "callout"
            color: view.model.backupConfirmed ? Theme.slate : Theme.red
        }
        BorderedButton {
            text: qsTr("Show key and back it up (device password)")
            onClicked: view.backUp()
        }
    }

    Block {
        title: qsTr("Bridge")

        StyledText {
            Layout.fillWidth: true
            text: qsTr("The bridge this wallet reads balances from and sends transactions through. It never sees your key.")
            color: Theme.slate
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spaceM

            InputField {
                id: serverField
                Layout.fillWidth: true
                Layout.maximumWidth: 320
                placeholderText: qsTr("Server")
            }
            BorderedButton {
                text: qsTr("Save")
                onClicked: view.save()
            }
        }
    }

    Block {
        title: qsTr("Remove the wallet")

        StyledText {
            Layout.fillWidth: true
            text: qsTr("Deletes the key from this computer. Without a backup, its DOGE is gone for good.")
            color: Theme.slate
        }
        StyledText {
            Layout.fillWidth: true
            visible: view.model.hasVaultProblem
            text: qsTr("This wallet's key can't be unlocked on this computer: use the bar at the top to restore it from your backup, or to remove it.")
            textStyle: "callout"
            color: Theme.red
        }
        BorderedButton {
            visible: !view.model.hasVaultProblem
            text: qsTr("Remove wallet from this computer\u2026")
            destructive: true
            onClicked: view.confirmRemove = true
        }
    }

    ResultLine {
        Layout.fillWidth: true
        result: view.result
    }

    StyledText {
        Layout.fillWidth: true
        text: "Orvanta Wallet " + AppInfo.version
        textStyle: "caption"
        color: Theme.slate
    }

    ConfirmationDialog {
        id: removeDialog
        title: qsTr("Remove the wallet from this computer?")
        message: qsTr("Make sure you have backed up the key. Your device password confirms.")
        actionText: qsTr("Remove")
        onAccepted: view.remove()
        onClosed: view.confirmRemove = false
    }

    onConfirmRemoveChanged: {
        if (confirmRemove)
            removeDialog.open()
        else
            removeDialog.close()
    }

    // A block of the settings: its title over its content.
    component Block: ColumnLayout {
        id: block

        property string title
        default property alias content: column.data

        Layout.fillWidth: true
        spacing: Theme.spaceM

        SectionHeading {
            level: 3
            text: block.title
        }
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: Theme.spaceM
        }
    }
}
