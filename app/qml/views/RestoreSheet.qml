import QtQuick
import QtQuick.Layouts
import Orvanta

// Takes the backup key of a wallet whose vault no longer unlocks and has the model put it back in
// a new vault (the old files are moved aside). The key is typed into a masked field and goes to
// the model as typed; Return in the field does nothing. The typed key is dropped when the sheet
// closes.
Sheet {
    id: sheet
    objectName: "restoreSheet"

    required property AppModel model

    // A restore started here is running.
    property bool busy: false
    // The outcome of the last failed restore: { ok, message }, or null. (A dialog's own `result`
    // is its accepted or rejected state.)
    property var failure: null

    width: 520

    // Also the sheet's accessible name.
    title: qsTr("Restore from your backup key")

    onOpened: keyField.forceActiveFocus()
    onClosed: keyField.clear()

    function restore() {
        if (!restoreButton.enabled)
            return
        sheet.busy = true
        sheet.model.restore(keyField.text).then(function (outcome) {
            // A sheet closed meanwhile has nothing to show.
            if (!sheet)
                return
            if (outcome.ok) {
                keyField.clear()
                sheet.close()
            } else {
                sheet.failure = { ok: false, message: outcome.message }
            }
            sheet.busy = false
        })
    }

    Item {
        implicitWidth: body.implicitWidth + 56
        implicitHeight: body.implicitHeight + 56

        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: Theme.pagePadding
            spacing: Theme.blockGapS

            SectionHeading {
                text: qsTr("Restore from your backup key")
            }

            StyledText {
                Layout.fillWidth: true
                text: KeyTexts.restoreDescription(sheet.model.address ?? "")
            }

            InputField {
                id: keyField
                Layout.fillWidth: true
                placeholderText: qsTr("Backup key")
                monospaced: true
                secure: true
            }

            ResultLine {
                Layout.fillWidth: true
                result: sheet.failure
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spaceM

                BorderedButton {
                    text: qsTr("Cancel")
                    onClicked: sheet.close()
                }
                Item { Layout.fillWidth: true }
                ProminentButton {
                    id: restoreButton
                    text: sheet.busy ? qsTr("Restoring\u2026") : qsTr("Restore")
                    enabled: !sheet.busy && keyField.text !== ""
                    onClicked: sheet.restore()
                }
            }
        }
    }
}
