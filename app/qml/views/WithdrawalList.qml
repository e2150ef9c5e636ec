pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvanta

// The wallet's withdrawals, newest first: the amount and payout address, the Orvanta transaction
// that asked for it (and the bridge's Dogecoin payment once there is one), and its status (the
// model's withdrawalRows, whose rows change only where a withdrawal does). Assistive technology
// reads it as a list named by its heading, each item named by the title, the status and the
// transactions, the links inside it.
ColumnLayout {
    id: list

    required property AppModel model

    spacing: Theme.spaceM

    SectionHeading {
        id: heading
        level: 3
        text: qsTr("Your withdrawals")
    }

    ListFrame {
        Layout.fillWidth: true
        empty: qsTr("None yet.")
        name: heading.text
        model: list.model.withdrawalRows

        delegate: ListRow {
            id: entry

            required property withdrawal row
            readonly property bool paid: row.state === Kinds.PayoutState.Paid
            readonly property bool hasPayment: row.paymentTxid !== undefined
                                               && row.paymentTxid !== null

            parts: [withdrawalTitle.text, withdrawalStatus.text, entry.transaction(entry.row.txid),
                entry.hasPayment ? entry.transaction(entry.row.paymentTxid) : ""]

            // The title and the status share the row's first baseline.
            ColumnLayout {
                Layout.alignment: Qt.AlignBaseline
                baselineOffset: withdrawalTitle.y + withdrawalTitle.baselineOffset
                spacing: Theme.spaceXXS

                StyledText {
                    id: withdrawalTitle
                    objectName: "withdrawalTitle"
                    text: TransferTexts.withdrawalTitle(entry.row)
                    wrapMode: Text.NoWrap
                    Accessible.ignored: true
                }
                RowLayout {
                    spacing: Theme.spaceS

                    TxLink {
                        txid: entry.row.txid
                        network: Kinds.Network.Orvanta
                        server: list.model.server
                    }
                    Symbol {
                        visible: entry.hasPayment
                        name: "arrow.right"
                        size: Math.round(Theme.caption * 1.6)
                        color: Theme.slate
                    }
                    TxLink {
                        visible: entry.hasPayment
                        txid: entry.hasPayment ? entry.row.paymentTxid : ""
                        network: Kinds.Network.Dogecoin
                        server: list.model.server
                    }
                }
            }
            // The status takes the rest of the row, against its trailing edge.
            StyledText {
                id: withdrawalStatus
                objectName: "withdrawalStatus"
                Layout.alignment: Qt.AlignBaseline
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: TransferTexts.withdrawalStatus(entry.row)
                color: entry.paid ? Theme.tealInk : Theme.slate
                Accessible.ignored: true
            }
        }
    }
}
