pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvanta

// The wallet's deposits to its bridge deposit address, in the bridge's order: the Dogecoin
// transaction, the amount and how far the deposit has come (the model's depositRows, whose rows
// change only where a deposit does).
ColumnLayout {
    id: list

    required property AppModel model

    spacing: Theme.spaceM

    SectionHeading {
        level: 3
        text: qsTr("Your deposits")
    }

    ListFrame {
        Layout.fillWidth: true
        empty: qsTr("None yet. They show up here once Dogecoin sees them.")
        model: list.model.depositRows

        delegate: ListRow {
            id: entry

            required property depositEntry row
            readonly property bool credited: row.status === "credited"

            TxLink {
                txid: entry.row.txid
                network: "dogecoin"
                server: list.model.server
            }
            StyledText {
                text: Texts.displayAmount(entry.row.amount) + " DOGE"
                monospaced: true
                wrapMode: Text.NoWrap
            }
            // The status takes the rest of the row, against its trailing edge.
            StyledText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: TransferTexts.depositStatus(entry.row)
                color: entry.credited ? Theme.tealInk : Theme.slate
            }
        }
    }
}
