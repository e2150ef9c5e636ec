import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Asks for the device password whenever the key vault needs the user's presence, showing why.
// `prompt` is the application's PresencePrompt; the dialog opens while its `active` is true and
// answers it with submit() or cancel().
Dialog {
    id: dialog

    required property QtObject prompt

    readonly property bool choosing: prompt.choosing
    readonly property bool valid: passwordField.text.length > 0
                                  && (!choosing || repeatField.text === passwordField.text)

    objectName: "presenceDialog"
    title: choosing ? qsTr("Choose a Device Password") : qsTr("Device Password")
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: 420

    function clearFields() {
        passwordField.clear()
        repeatField.clear()
    }

    function send() {
        if (!valid)
            return
        const typed = passwordField.text
        clearFields()
        dialog.prompt.submit(typed)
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
            onAccepted: dialog.send()
        }

        Label {
            Layout.fillWidth: true
            visible: dialog.choosing && repeatField.text.length > 0
                     && repeatField.text !== passwordField.text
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
