import QtQuick
import QtQuick.Layouts
import Orvanta

// Withdrawing DOGE from Orvanta to any Dogecoin address: the bridge's fee and minimum, the Orvanta
// balance, the payout address and the amount, and the wallet's withdrawals below. Both go to the
// model as typed (the model drops the spaces around the address); a prepared withdrawal opens the
// review sheet.
ColumnLayout {
    id: view
    objectName: "withdrawView"

    required property AppModel model

    // A preparation started here is running.
    property bool sending: false
    // The outcome of the last failed preparation: { ok, message }, or null.
    property var result: null

    spacing: Theme.blockGapL

    function withdraw() {
        if (!withdrawButton.enabled)
            return
        view.sending = true
        view.result = null
        view.model.prepareWithdraw(toField.text, amountField.text)
            .then(function (outcome) {
                if (!view)
                    return
                if (outcome.ok)
                    amountField.text = ""
                else
                    view.result = { ok: false, message: outcome.message }
                view.sending = false
            })
    }

    StyledText {
        Layout.fillWidth: true
        text: TransferTexts.withdrawIntroduction(view.model.info)
    }

    BalanceTile {
        Layout.fillWidth: true
        Layout.maximumWidth: 360
        network: Kinds.Network.Orvanta
        amount: view.model.vm ? view.model.vm.confirmed : null
        note: qsTr("Available to withdraw")
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.spaceXS

        Field {
            id: toField
            Layout.fillWidth: true
            label: qsTr("To Dogecoin address")
            monospaced: true
        }
        LinkButton {
            text: qsTr("Use my Dogecoin address")
            onClicked: toField.text = view.model.address ?? ""
        }
    }

    Field {
        id: amountField
        Layout.fillWidth: true
        Layout.maximumWidth: 220
        label: qsTr("Amount (DOGE)")
        monospaced: true
    }

    ProminentButton {
        id: withdrawButton
        text: view.sending ? qsTr("Preparing\u2026") : qsTr("Review withdrawal")
        tint: Theme.gold
        enabled: !view.sending && toField.text !== "" && amountField.text !== ""
        onClicked: view.withdraw()
    }

    ResultLine {
        Layout.fillWidth: true
        result: view.result
    }

    WithdrawalList {
        Layout.fillWidth: true
        model: view.model
    }
}
