import QtQuick
import QtQuick.Layouts
import Orvanta

// Stands in for receiving and moving in while a new wallet's key has not been backed up:
// "Back up now" unlocks the key, and the model's backup prompt then opens the backup sheet.
ColumnLayout {
    id: card
    objectName: "backupRequiredCard"

    required property AppModel model

    // The outcome of the last failed "Back up now": { ok, message }, or null.
    property var result: null

    spacing: Theme.spaceXL

    function backUp() {
        card.model.revealKey().then(function (outcome) {
            if (card && !outcome.ok)
                card.result = { ok: false, message: outcome.message }
        })
    }

    SectionHeading {
        level: 3
        text: qsTr("Back up your key first")
    }

    StyledText {
        Layout.fillWidth: true
        text: qsTr("Until you've saved your wallet key, this computer holds the only copy, so receiving DOGE here is switched off.")
    }

    ProminentButton {
        text: qsTr("Back up now")
        onClicked: card.backUp()
    }

    ResultLine {
        Layout.fillWidth: true
        result: card.result
    }
}
