import QtQuick
import QtQuick.Layouts
import Orvanta

// Asks before something that cannot be undone: the title, a message under it, and two buttons,
// "Cancel" and the action (`actionText`, drawn as destructive). The action emits `accepted`,
// Cancel and Escape `rejected`; either way the dialog closes. Return does nothing, so that a
// removal is never confirmed by a stray key.
Sheet {
    id: dialog

    property string message
    property string actionText

    width: 400

    onOpened: cancelButton.forceActiveFocus()

    Item {
        implicitWidth: body.implicitWidth + 48
        implicitHeight: body.implicitHeight + 44

        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.leftMargin: Theme.dialogPadding
            anchors.rightMargin: Theme.dialogPadding
            anchors.topMargin: Theme.blockGapL
            anchors.bottomMargin: Theme.blockGapL
            spacing: Theme.spaceL

            StyledText {
                Layout.fillWidth: true
                text: dialog.title
                textStyle: "headline"
                font.weight: Font.Bold
            }
            StyledText {
                Layout.fillWidth: true
                text: dialog.message
                textStyle: "callout"
                color: Theme.slate
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: Theme.paddingS
                spacing: Theme.spaceM

                Item { Layout.fillWidth: true }
                BorderedButton {
                    id: cancelButton
                    text: qsTr("Cancel")
                    onClicked: dialog.reject()
                }
                ProminentButton {
                    text: dialog.actionText
                    destructive: true
                    onClicked: dialog.accept()
                }
            }
        }
    }
}
