import QtQuick
import QtQuick.Layouts
import Orvanta

// Asks for the device password whenever the key vault needs the user's presence, showing why.
// `prompt` is the application's PresencePrompt; the dialog opens while its `active` is true and
// answers it with submitField() or cancel(). A password that is chosen needs the prompt's
// minimumLength characters, which the dialog says before anything is typed. After a wrong
// password it offers a way out for a forgotten one: once the user confirms what that means, the
// prompt's recover() gives up this computer's device key and the wallet is restored from its
// backup key.
Sheet {
    id: dialog

    // The PresencePrompt (untyped: the screenshots draw the dialog over a stand-in).
    required property var prompt

    readonly property bool choosing: prompt.choosing
    // The typed texts stay in the fields and in C++: nothing here reads `text`, so the script
    // engine never holds a copy of the password (it could not be wiped, and would live until the
    // engine collects garbage).
    property bool matching: true
    property bool longEnough: false
    // The user asked about a forgotten password: the dialog shows what giving up the device key
    // means, and asks to confirm.
    property bool confirmingRecovery: false
    readonly property bool offerRecovery: !choosing && prompt.passwordRejected
    readonly property bool valid: passwordField.length > 0 && (!choosing || (matching && longEnough))

    objectName: "presenceDialog"
    title: choosing ? qsTr("Choose a Device Password") : qsTr("Device Password")
    width: 420

    // Empties both fields, dropping their undo history (which holds every character typed) and
    // overwriting the last copy of what they held.
    function clearFields() {
        dialog.prompt.clearField(passwordField)
        dialog.prompt.clearField(repeatField)
    }

    function checkMatch() {
        matching = dialog.prompt.sameText(passwordField, repeatField)
        longEnough = dialog.prompt.longEnough(passwordField)
    }

    function send() {
        if (!valid)
            return
        // Hands the password over and empties the field at once.
        dialog.prompt.submitField(passwordField)
        clearFields()
    }

    // Keyboard focus is on what is shown: the password field, or, while the way out of a
    // forgotten password is being confirmed (no field is shown then), the explanation that took
    // the place of "Restore from backup key…", so that a screen reader reads it first (Tab goes
    // on to its Cancel).
    // Qt Quick keeps the sheet's focus on the control that had it last, also once that control is
    // hidden (the repeat field after a password was chosen, the recovery's buttons after the
    // question), and gives it back to that control when the sheet opens again: what the person
    // typed would go where no one sees it.
    function focusShownControl() {
        const target = confirmingRecovery ? recoveryConfirmation : passwordField
        // In the open sheet, focus moves as the person works (the ring after a key); a closed or
        // closing sheet only keeps it for when it opens.
        if (visible && !closing)
            KeyboardFocus.give(target)
        else
            target.focus = true
    }
    onConfirmingRecoveryChanged: focusShownControl()
    // Closed by the user (Escape) while the request is still waiting: that is a cancel.
    onClosed: {
        clearFields()
        if (dialog.prompt.active)
            dialog.prompt.cancel()
    }

    // Opens while the prompt waits for an answer, also when the dialog is made for a prompt that
    // already waits.
    function followPrompt() {
        clearFields()
        if (prompt.active) {
            confirmingRecovery = false
            // Each request starts in its first field.
            focusShownControl()
            open()
        } else {
            close()
        }
    }
    Component.onCompleted: {
        if (prompt.active)
            followPrompt()
    }
    Connections {
        target: dialog.prompt
        function onActiveChanged() {
            dialog.followPrompt()
        }
    }

    ColumnLayout {
        spacing: Theme.spaceXL

        RowLayout {
            Layout.topMargin: Theme.blockGapL
            Layout.leftMargin: Theme.dialogPadding
            Layout.rightMargin: Theme.dialogPadding
            spacing: Theme.spaceL

            Symbol {
                name: "touchid"
                size: 26
                color: Theme.ink
            }
            // The title is the dialog's name already: a reader does not read it twice.
            StyledText {
                Layout.fillWidth: true
                text: dialog.title
                textStyle: "title3"
                font.weight: Font.Bold
                Accessible.ignored: true
            }
        }

        StyledText {
            objectName: "reasonLabel"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.dialogPadding
            Layout.rightMargin: Theme.dialogPadding
            visible: !dialog.confirmingRecovery
            text: dialog.prompt.reason
            color: Theme.slate
        }

        StyledText {
            objectName: "lengthHint"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.dialogPadding
            Layout.rightMargin: Theme.dialogPadding
            visible: dialog.choosing
            text: qsTr("Use at least %1 characters.").arg(dialog.prompt.minimumLength)
            textStyle: "callout"
            color: Theme.slate
        }

        InputField {
            id: passwordField
            objectName: "passwordField"
            visible: !dialog.confirmingRecovery
            Layout.fillWidth: true
            Layout.leftMargin: Theme.dialogPadding
            Layout.rightMargin: Theme.dialogPadding
            Layout.topMargin: Theme.paddingXS
            secure: true
            placeholderText: dialog.choosing ? qsTr("New password") : qsTr("Password")
            onTextChanged: dialog.checkMatch()
            onAccepted: {
                if (dialog.choosing)
                    repeatField.forceActiveFocus()
                else
                    dialog.send()
            }
        }

        InputField {
            id: repeatField
            objectName: "repeatField"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.dialogPadding
            Layout.rightMargin: Theme.dialogPadding
            visible: dialog.choosing
            secure: true
            placeholderText: qsTr("Type it again")
            onTextChanged: dialog.checkMatch()
            onAccepted: dialog.send()
        }

        StyledText {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.dialogPadding
            Layout.rightMargin: Theme.dialogPadding
            visible: dialog.choosing && repeatField.length > 0 && !dialog.matching
            text: qsTr("The two passwords differ.")
            textStyle: "callout"
            color: Theme.red
            announced: true
        }

        // After a wrong password: the way out for a forgotten one, the action under its
        // explanation.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.dialogPadding
            Layout.rightMargin: Theme.dialogPadding
            visible: dialog.offerRecovery && !dialog.confirmingRecovery
            spacing: Theme.spaceXS

            StyledText {
                objectName: "recoveryHint"
                Layout.fillWidth: true
                text: qsTr("Forgot the device password? The wallet can be restored from its "
                           + "backup key.")
                textStyle: "callout"
                color: Theme.slate
            }
            LinkButton {
                objectName: "forgotButton"
                text: qsTr("Restore from backup key\u2026")
                onClicked: dialog.confirmingRecovery = true
            }
        }

        StyledText {
            id: recoveryConfirmation
            objectName: "recoveryConfirmation"
            // It takes focus where it replaces the button that asked for it, and Shift+Tab comes
            // back to it.
            activeFocusOnTab: visible
            Layout.fillWidth: true
            Layout.leftMargin: Theme.dialogPadding
            Layout.rightMargin: Theme.dialogPadding
            visible: dialog.confirmingRecovery
            text: qsTr("This removes this computer's device key. The wallet's key files stay, "
                       + "but no password opens them any more: you restore the wallet from its "
                       + "backup key and choose a new device password. Nothing is lost if the "
                       + "backup key is at hand; without it, the wallet's funds can't be reached "
                       + "from this computer again.")
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.paddingS
            Layout.leftMargin: Theme.dialogPadding
            Layout.rightMargin: Theme.dialogPadding
            Layout.bottomMargin: 20
            visible: dialog.confirmingRecovery
            spacing: Theme.spaceM

            Item { Layout.fillWidth: true }
            BorderedButton {
                id: keepDeviceKeyButton
                objectName: "keepDeviceKeyButton"
                text: qsTr("Cancel")
                onClicked: dialog.confirmingRecovery = false
            }
            ProminentButton {
                objectName: "removeDeviceKeyButton"
                text: qsTr("Remove Device Key")
                onClicked: {
                    dialog.confirmingRecovery = false
                    dialog.clearFields()
                    dialog.prompt.recover()
                }
            }
        }

        RowLayout {
            visible: !dialog.confirmingRecovery
            Layout.fillWidth: true
            Layout.topMargin: Theme.paddingS
            Layout.leftMargin: Theme.dialogPadding
            Layout.rightMargin: Theme.dialogPadding
            Layout.bottomMargin: 20
            spacing: Theme.spaceM

            Item { Layout.fillWidth: true }
            BorderedButton {
                objectName: "cancelButton"
                text: qsTr("Cancel")
                onClicked: dialog.prompt.cancel()
            }
            ProminentButton {
                objectName: "okButton"
                text: dialog.choosing ? qsTr("Set Password") : qsTr("Continue")
                enabled: dialog.valid
                onClicked: dialog.send()
            }
        }
    }
}
