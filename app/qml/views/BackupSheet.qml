import QtQuick
import QtQuick.Layouts
import Orvanta

// Shows the wallet key once, so that the user can save it, and asks for its last six characters
// as proof. "Done" (or Return, once it can be pressed) confirms the backup; "Later" (or Escape)
// leaves it unconfirmed.
//
// The key is a secret: it is copied as one (cleared from the clipboard after a minute unless
// something else was copied, and marked so that clipboard managers do not keep it), and every
// copy the sheet holds is dropped as soon as it closes. The shell opens it for the model's backup
// prompt and clears that prompt when the sheet closes.
Sheet {
    id: sheet
    objectName: "backupSheet"

    required property AppModel model
    // The BackupPrompt shown (its `wif` is the key).
    required property var prompt

    // The key as shown and copied; empty once the sheet has closed.
    property string key: prompt ? prompt.wif : ""

    readonly property bool endingMatches: KeyTexts.endingMatches(endingField.text, key)

    width: 520
    // Return and Enter press "Done" once the key is confirmed (from the field, the check box).
    defaultButton: doneButton

    // Also the sheet's accessible name.
    title: qsTr("Save your wallet key")

    onOpened: endingField.forceActiveFocus()
    onClosed: forget()

    // Drops every copy of the key that the sheet holds.
    function forget() {
        sheet.key = ""
        sheet.prompt = null
        endingField.clear()
        savedBox.checked = false
    }

    function done() {
        if (!doneButton.enabled)
            return
        sheet.model.confirmBackup()
        sheet.close()
    }

    Item {
        implicitWidth: body.implicitWidth + 56
        implicitHeight: body.implicitHeight + 56

        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: Theme.pagePadding
            spacing: Theme.spaceXXL

            SectionHeading {
                text: qsTr("Save your wallet key")
            }

            StyledText {
                Layout.fillWidth: true
                text: qsTr("This key is your wallet on Dogecoin and Orvanta. This computer holds the only other copy. If the computer is lost, reset or replaced, the key is the only way back to your DOGE. Keep it in a password manager, not in a screenshot or a note.")
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: keyRow.implicitHeight + 20
                radius: Theme.radiusM
                color: Theme.withAlpha(Theme.slate, 0.08)

                RowLayout {
                    id: keyRow
                    anchors.fill: parent
                    anchors.margins: Theme.paddingM
                    spacing: Theme.spaceM

                    // A little under the body size, so that the 52 characters fit on one line.
                    SelectableText {
                        objectName: "key"
                        Layout.fillWidth: true
                        text: sheet.key
                        textStyle: "callout"
                        monospaced: true
                        wrapMode: TextEdit.WrapAnywhere
                    }
                    CopyButton {
                        text: sheet.key
                        secret: true
                    }
                }
            }

            StyledText {
                Layout.fillWidth: true
                text: qsTr("Copied keys are cleared from the clipboard after a minute.")
                textStyle: "caption"
                color: Theme.slate
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: Theme.spaceS

                StyledText {
                    Layout.fillWidth: true
                    text: qsTr("To check, type the key's last six characters")
                    textStyle: "subheadline"
                    font.weight: Theme.medium
                }
                InputField {
                    id: endingField
                    Layout.fillWidth: true
                    Layout.maximumWidth: 200
                    placeholderText: qsTr("Last six characters")
                    monospaced: true
                }
            }

            CheckOption {
                id: savedBox
                text: qsTr("I've saved this key somewhere safe")
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spaceM

                BorderedButton {
                    text: qsTr("Later")
                    onClicked: sheet.close()
                }
                Item { Layout.fillWidth: true }
                ProminentButton {
                    id: doneButton
                    text: qsTr("Done")
                    enabled: savedBox.checked && sheet.endingMatches
                    onClicked: sheet.done()
                }
            }
        }
    }
}
