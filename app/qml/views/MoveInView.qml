import QtQuick
import QtQuick.Layouts
import Orvanta

// Moving DOGE from the wallet's Dogecoin balance onto Orvanta through the bridge: what it costs
// and how long it takes, the Dogecoin balance, the amount, and the wallet's deposits below. The
// amount goes to the model as typed; a prepared move opens the review sheet.
ColumnLayout {
    id: view
    objectName: "moveInView"

    required property AppModel model

    // A preparation started here is running.
    property bool moving: false
    // The outcome of the last failed preparation: { ok, message }, or null.
    property var result: null

    readonly property string syncNotice: TransferTexts.syncNotice(model.status)
    readonly property string limits: TransferTexts.moveInLimits(model.info)

    spacing: Theme.blockGapL

    function move() {
        if (!moveButton.enabled)
            return
        view.moving = true
        view.result = null
        view.model.prepareMoveIn(amountField.text).then(function (outcome) {
            if (!view)
                return
            if (outcome.ok)
                amountField.text = ""
            else
                view.result = { ok: false, message: outcome.message }
            view.moving = false
        })
    }

    StyledText {
        Layout.fillWidth: true
        text: TransferTexts.moveInIntroduction(view.model.info)
    }

    SymbolLabel {
        Layout.fillWidth: true
        visible: view.syncNotice !== ""
        symbol: "hourglass"
        text: view.syncNotice
        color: Theme.amber
    }

    BalanceTile {
        Layout.fillWidth: true
        Layout.maximumWidth: 360
        network: Kinds.Network.Dogecoin
        amount: view.model.doge ? view.model.doge.confirmed : null
        note: view.model.dogeNote ?? qsTr("Available to move")
    }

    Field {
        id: amountField
        Layout.fillWidth: true
        Layout.maximumWidth: 220
        label: qsTr("Amount (DOGE)")
        monospaced: true
    }

    StyledText {
        Layout.fillWidth: true
        visible: view.limits !== ""
        text: view.limits
        textStyle: "callout"
        color: Theme.slate
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.spaceL

        ProminentButton {
            id: moveButton
            text: view.moving ? qsTr("Preparing\u2026") : qsTr("Review move")
            tint: Theme.teal
            enabled: !view.moving && amountField.text !== "" && !!view.model.doge
            onClicked: view.move()
        }
        StyledText {
            Layout.fillWidth: true
            text: qsTr("Your deposit address is checked against the signers' keys first.")
            textStyle: "caption"
            color: Theme.slate
        }
    }

    ResultLine {
        Layout.fillWidth: true
        result: view.result
    }

    DepositList {
        Layout.fillWidth: true
        model: view.model
    }
}
