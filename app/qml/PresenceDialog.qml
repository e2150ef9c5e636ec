import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Asks for the device password whenever the key vault needs the user's presence, showing why.
// `prompt` is the application's PresencePrompt; the dialog opens while its `active` is true and
// answers it with submitField() or cancel().
Dialog {
    id: dialog

    required property QtObject prompt

    readonly property bool choosing: prompt.choosing
    // The typed texts stay in the fields and in C++: nothing here reads `text`, so the script
    // engine never holds a copy of the password (it could not be wiped, and would live until the
    // engine collects garbage).
    property bool matching: true
    readonly property bool valid: passwordField.length > 0 && (!choosing || matching)

    objectName: "presenceDialog"
    title: choosing ? qsTr("Choose a Device Password") : qsTr("Device Password")
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: 420

    // Empties both fields, dropping their undo history (which holds every character typed) and
    // overwriting the last copy of what they held.
    function clearFields() {
        dialog.prompt.clearField(passwordField)
        dialog.prompt.clearField(repeatField)
    }

    function checkMatch() {
        matching = dialog.prompt.sameText(passwordField, repeatField)
    }

    function send() {
        if (!valid)
            return
        // Hands the password over and empties the field at once.
        dialog.prompt.submitField(passwordField)
        clearFields()
    }

    onOpened: passwordField.forceActiveFocus()
    // Closed by the user (Escape) while the request is still waiting: that is a cancel.
    onClosed: {
        clearFields()
        if (dialog.prompt.active)
            dialog.prompt.cancel()
    }

    Connections {
        target: dialog.prompt
        function onActiveChanged() {
            if (dialog.prompt.active) {
                dialog.clearFields()
                dialog.open()
            } else {
                dialog.clearFields()
                dialog.close()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Label {
            objectName: "reasonLabel"
            Layout.fillWidth: true
            text: dialog.prompt.reason
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }

        TextField {
            id: passwordField
            objectName: "passwordField"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            placeholderText: dialog.choosing ? qsTr("New password") : qsTr("Password")
            onTextChanged: dialog.checkMatch()
            onAccepted: {
                if (dialog.choosing)
                    repeatField.forceActiveFocus()
                else
                    dialog.send()
            }
        }

        TextField {
            id: repeatField
            objectName: "repeatField"
            Layout.fillWidth: true
            visible: dialog.choosing
            echoMode: TextInput.Password
            placeholderText: qsTr("Type it again")
            onTextChanged: dialog.checkMatch()
            onAccepted: dialog.send()
        }

        Label {
            Layout.fillWidth: true
            visible: dialog.choosing && repeatField.length > 0 && !dialog.matching
            text: qsTr("The two passwords differ.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 20

        RowLayout {
            id: buttons
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.bottomMargin: 12
            anchors.topMargin: 8
            spacing: 8

            Item { Layout.fillWidth: true }
            Button {
                objectName: "cancelButton"
                text: qsTr("Cancel")
                onClicked: dialog.prompt.cancel()
            }
            Button {
                objectName: "okButton"
                text: dialog.choosing ? qsTr("Set Password") : qsTr("Continue")
                enabled: dialog.valid
                highlighted: true
                onClicked: dialog.send()
            }
        }
    }
}
