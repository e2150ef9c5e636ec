pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvanta

// The wallet's deposits to its bridge deposit address, in the bridge's order: the Dogecoin
// transaction, the amount and how far the deposit has come (the model's depositRows, whose rows
// change only where a deposit does). Assistive technology reads it as a list named by its heading,
// each item named by the amount, the status and the transaction, the link inside it.
ColumnLayout {
    id: list

    required property AppModel model

    spacing: Theme.spaceM

    SectionHeading {
        id: heading
        level: 3
        text: qsTr("Your deposits")
    }

    ListFrame {
        Layout.fillWidth: true
        empty: qsTr("None yet. They show up here once Dogecoin sees them.")
        name: heading.text
        model: list.model.depositRows

        delegate: ListRow {
            id: entry

            required property depositRow row
            readonly property bool credited: row.state === Kinds.DepositState.Credited

            parts: [amountLabel.text, statusLabel.text, entry.transaction(entry.row.deposit.txid)]

            TxLink {
                txid: entry.row.deposit.txid
                network: Kinds.Network.Dogecoin
                server: list.model.server
            }
            StyledText {
                id: amountLabel
                text: Texts.displayAmount(entry.row.deposit.amount) + " DOGE"
                monospaced: true
                wrapMode: Text.NoWrap
                Accessible.ignored: true
            }
            // The status takes the rest of the row, against its trailing edge.
            StyledText {
                id: statusLabel
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: TransferTexts.depositStatus(entry.row.deposit)
                color: entry.credited ? Theme.tealInk : Theme.slate
                Accessible.ignored: true
            }
        }
    }
}
