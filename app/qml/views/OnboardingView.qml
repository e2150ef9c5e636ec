pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvanta

// What the window shows while there is no usable wallet: create a new key, or import one the
// person already has (WIF or hex, such as an earlier backup). Either way, once it succeeds the root
// view turns to the main view. Warns when this computer cannot keep a device key.
//
// When the vault holds a wallet key whose setup was cut off before its address was stored (the
// model's unfinishedWallet), a notice above the two actions offers to open it with the device
// password; creating or importing instead sets that key aside. A forgotten device password leads
// from the password dialog to the restore sheet, here as in the main view.
Item {
    id: onboarding

    required property AppModel model

    property alias importText: keyField.text
    // The last failure of creating or importing, {ok, message}, or null.
    property var result: null
    // The last failure of opening the unfinished wallet, {ok, message}, or null.
    property var openResult: null
    // True while an action runs, so that a second press starts nothing.
    property bool working: false
    // The restore sheet while it is open, else null.
    property RestoreSheet restoreSheet: null

    // Shown, it takes keyboard focus on its first control while focus is nowhere else.
    Component.onCompleted: KeyboardFocus.showView(onboarding)

    function fail(message) {
        working = false
        result = { ok: false, message: message }
    }

    function createWallet() {
        if (working)
            return
        working = true
        // On success the root view replaces this view and the backup sheet opens.
        model.createWallet().then(function (r) {
            if (!r.ok)
                onboarding.fail(r.message)
        })
    }

    function openUnfinished() {
        if (working)
            return
        working = true
        // On success the root view replaces this view.
        model.openUnfinishedWallet().then(function (r) {
            // (A view that went meanwhile reads as null.)
            if (!onboarding)
                return
            onboarding.working = false
            onboarding.openResult = r.ok ? null : { ok: false, message: r.message }
        })
    }

    function importKey() {
        if (working || importText === "")
            return
        working = true
        // Read by the core exactly as typed, installed, and counted as backed up.
        model.importKey(importText).then(function (r) {
            if (r.ok)
                onboarding.importText = ""
            else
                onboarding.fail(r.message)
        })
    }

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, Math.max(implicitWidth, 440))
        spacing: Theme.blockGapL

        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 132
            Layout.preferredHeight: 132

            // The coin's soft shadow: black at 18%, blurred over about 10 points, 4 points down.
            SoftShadow {
                anchors.fill: parent
                radius: width / 2
                blur: 10
                offsetY: 4
                color: Qt.rgba(0, 0, 0, 0.18)
            }
            // The heading under it says the name once.
            DogecoinCoin {
                anchors.fill: parent
                Accessible.ignored: true
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: Theme.spaceS

            StyledText {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Orvanta Wallet")
                font.pointSize: Theme.scaled(30)
                font.weight: Font.ExtraBold
                Accessible.role: Accessible.Heading
            }
            StyledText {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 440
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("One key for Dogecoin and Orvanta, and the bridge between them. Your key is protected by your device password and never leaves this computer.")
                color: Theme.slate
            }
        }

        Card {
            objectName: "unfinishedNotice"
            Accessible.name: qsTr("Unfinished wallet")
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 440
            Layout.maximumWidth: 440
            visible: onboarding.model.unfinishedWallet
            padding: Theme.paddingXL
            fill: Theme.withAlpha(Theme.amber, 0.18)
            stripe: Theme.amber

            ColumnLayout {
                spacing: Theme.spaceM

                StyledText {
                    objectName: "unfinishedTitle"
                    Layout.fillWidth: true
                    text: qsTr("This computer holds a wallet key whose setup didn't finish.")
                    textStyle: "callout"
                    font.weight: Theme.demiBold
                }
                StyledText {
                    objectName: "unfinishedDetail"
                    Layout.fillWidth: true
                    text: qsTr("Open it with your device password. Creating or importing a wallet instead sets this key aside; its files are kept.")
                    textStyle: "callout"
                }
                BorderedButton {
                    objectName: "openUnfinishedButton"
                    text: qsTr("Open this wallet")
                    onClicked: onboarding.openUnfinished()
                }
                ResultLine {
                    objectName: "openResult"
                    Layout.fillWidth: true
                    result: onboarding.openResult
                }
            }
        }

        ProminentButton {
            objectName: "createButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Create a new wallet")
            large: true
            minimumContentWidth: 220
            topPadding: Theme.paddingL
            bottomPadding: Theme.paddingL
            tint: Theme.ink
            onClicked: onboarding.createWallet()
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 440
            Layout.maximumWidth: 440
            spacing: Theme.spaceS

            StyledText {
                Layout.fillWidth: true
                text: qsTr("Or import a key you already have, or your backup (WIF or hex)")
                textStyle: "subheadline"
                font.weight: Theme.medium
                Accessible.ignored: true
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spaceM

                InputField {
                    id: keyField
                    objectName: "keyField"
                    Layout.fillWidth: true
                    secure: true
                    monospaced: true
                    placeholderText: qsTr("Key")
                    accessibleName: qsTr("Or import a key you already have, or your backup (WIF or hex)")
                    // Return imports nothing.
                }
                BorderedButton {
                    objectName: "importButton"
                    text: qsTr("Import")
                    enabled: onboarding.importText !== ""
                    onClicked: onboarding.importKey()
                }
            }
        }

        ResultLine {
            objectName: "result"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 440
            Layout.maximumWidth: 440
            result: onboarding.result
        }

        StyledText {
            objectName: "noDeviceKeyNotice"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 440
            visible: !onboarding.model.secureElementAvailable
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("This computer can't keep a device key, so the wallet can't protect a key here.")
            color: Theme.red
        }
    }

    // The device key was given up for a forgotten password: the wallet comes back from its backup
    // key, in a restore sheet made while it is open.
    Connections {
        target: onboarding.model
        function onRestoreRequested() {
            if (onboarding.restoreSheet === null)
                onboarding.restoreSheet = restoreSheetComponent.createObject(onboarding)
            onboarding.restoreSheet.open()
        }
    }
    Component {
        id: restoreSheetComponent
        RestoreSheet {
            id: sheet
            model: onboarding.model
            onClosed: sheet.destroy()
        }
    }
}
