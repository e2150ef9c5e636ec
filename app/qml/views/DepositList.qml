pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvanta

// The wallet's deposits to its bridge deposit address, in the bridge's order: the Dogecoin
// transaction, the amount and how far the deposit has come.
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
        model: list.model.deposits

        delegate: ListRow {
            id: row

            required property depositEntry modelData
            readonly property bool credited: modelData.status === "credited"

            TxLink {
                txid: row.modelData.txid
                network: "dogecoin"
                server: list.model.server
            }
            StyledText {
                text: Texts.displayAmount(row.modelData.amount) + " DOGE"
                monospaced: true
                wrapMode: Text.NoWrap
            }
            // The status takes the rest of the row, against its trailing edge.
            StyledText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: TransferTexts.depositStatus(row.modelData)
                color: row.credited ? Theme.tealInk : Theme.slate
            }
        }
    }
}
