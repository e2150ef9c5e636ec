import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvanta

// The wallet section: the address with its copy button, the two balances, the payments still in
// progress, the form that prepares a payment on either network, and the recent activity of both
// networks. Its own state is the form's: the chosen network, the two texts, whether a preparation
// runs, and the last failure.
ColumnLayout {
    id: wallet

    required property AppModel model

    // A Kinds.Network.
    property int network: Kinds.Network.Orvanta
    property alias to: toField.text
    property alias amount: amountField.text
    property bool sending: false
    // The last failed preparation, {ok, message}, or null.
    property var result: null

    readonly property string address: model.address !== undefined && model.address !== null
                                      ? String(model.address) : ""

    spacing: Theme.blockGapXXL

    // Hands the form to the model; on success the review sheet opens and the form empties.
    function review() {
        if (sending)
            return
        sending = true
        result = null
        // Both as typed: the model drops the spaces and tabs around the address.
        model.prepareSend(to, amount, network).then(function (r) {
            wallet.sending = false
            if (r.ok) {
                wallet.to = ""
                wallet.amount = ""
            } else {
                wallet.result = { ok: false, message: r.message }
            }
        })
    }

    // Address.
    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.spaceS

        StyledText {
            Layout.fillWidth: true
            text: qsTr("Your address")
            textStyle: "subheadline"
            font.weight: Theme.medium
            color: Theme.slate
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spaceM

            SelectableText {
                objectName: "address"
                Layout.alignment: Qt.AlignVCenter
                text: wallet.address
                textStyle: "title3"
                monospaced: true
                wrapMode: TextEdit.NoWrap
                // The address is what a screen reader speaks of it, after what it is.
                Accessible.name: qsTr("Your address, %1").arg(text)
            }
            CopyButton {
                text: wallet.address
                secret: false
            }
            Item {
                Layout.fillWidth: true
            }
        }
        StyledText {
            Layout.fillWidth: true
            text: qsTr("The same on Dogecoin and Orvanta: one key, two networks.")
            textStyle: "callout"
            color: Theme.slate
        }
    }

    // Balances, Dogecoin first.
    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.spaceXL

        BalanceTile {
            objectName: "dogecoinTile"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            network: Kinds.Network.Dogecoin
            amount: wallet.model.doge !== undefined ? wallet.model.doge.confirmed : null
            note: wallet.model.dogeNote !== undefined
                  ? wallet.model.dogeNote
                  : Texts.pendingNote(wallet.model.doge, Kinds.Network.Dogecoin,
                                      wallet.model.outgoing) ?? null
        }
        BalanceTile {
            objectName: "orvantaTile"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            network: Kinds.Network.Orvanta
            amount: wallet.model.vm !== undefined ? wallet.model.vm.confirmed : null
            note: Texts.pendingNote(wallet.model.vm, Kinds.Network.Orvanta,
                                    wallet.model.outgoing) ?? null
        }
    }

    InFlightView {
        objectName: "inFlight"
        Layout.fillWidth: true
        model: wallet.model
    }

    // Send form.
    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.spaceXL

        SectionHeading {
            text: qsTr("Send DOGE")
        }

        ColumnLayout {
            objectName: "networkPicker"
            spacing: Theme.spaceXS

            Accessible.role: Accessible.Grouping
            Accessible.name: qsTr("Send on")

            StyledText {
                text: qsTr("Send on")
                textStyle: "subheadline"
                font.weight: Theme.medium
                Accessible.ignored: true
            }
            T.ButtonGroup {
                id: networkGroup
            }
            RadioOption {
                text: qsTr("Orvanta \u00b7 final in seconds")
                T.ButtonGroup.group: networkGroup
                checked: wallet.network === Kinds.Network.Orvanta
                onToggled: wallet.network = Kinds.Network.Orvanta
            }
            RadioOption {
                text: qsTr("Dogecoin \u00b7 a block about every minute")
                T.ButtonGroup.group: networkGroup
                checked: wallet.network === Kinds.Network.Dogecoin
                onToggled: wallet.network = Kinds.Network.Dogecoin
            }
        }

        Field {
            id: toField
            Layout.fillWidth: true
            label: qsTr("To address")
            monospaced: true
        }
        Field {
            id: amountField
            Layout.fillWidth: true
            Layout.maximumWidth: 220
            label: qsTr("Amount (DOGE)")
            monospaced: true
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spaceL

            ProminentButton {
                objectName: "reviewButton"
                text: wallet.sending ? qsTr("Preparing\u2026") : qsTr("Review")
                tint: Theme.ink
                enabled: !wallet.sending && wallet.to !== "" && wallet.amount !== ""
                onClicked: wallet.review()
            }
            StyledText {
                Layout.fillWidth: true
                text: qsTr("You review every payment, then your device password signs it.")
                textStyle: "caption"
                color: Theme.slate
            }
        }

        ResultLine {
            objectName: "result"
            Layout.fillWidth: true
            result: wallet.result
        }
    }

    // Recent activity.
    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.spaceL

        SectionHeading {
            text: qsTr("Recent activity")
        }
        Activity {
            objectName: "orvantaActivity"
            Layout.fillWidth: true
            model: wallet.model
            network: Kinds.Network.Orvanta
            empty: qsTr("Nothing yet. Move DOGE over from Dogecoin.")
        }
        Activity {
            objectName: "dogecoinActivity"
            Layout.fillWidth: true
            model: wallet.model
            network: Kinds.Network.Dogecoin
            empty: wallet.model.dogeNote !== undefined
                   ? wallet.model.dogeNote
                   : qsTr("Nothing yet. Send DOGE to your address from any Dogecoin wallet.")
        }
    }
}
