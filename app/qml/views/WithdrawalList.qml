pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvanta

// The wallet's withdrawals, newest first: the amount and payout address, the Orvanta transaction
// that asked for it (and the bridge's Dogecoin payment once there is one), and its status.
ColumnLayout {
    id: list

    required property AppModel model

    spacing: Theme.spaceM

    SectionHeading {
        level: 3
        text: qsTr("Your withdrawals")
    }

    ListFrame {
        Layout.fillWidth: true
        empty: qsTr("None yet.")
        model: list.model.withdrawals

        delegate: ListRow {
            id: row

            required property withdrawal modelData
            readonly property bool paid: modelData.status === "paid"
            readonly property bool hasPayment: modelData.paymentTxid !== undefined
                                               && modelData.paymentTxid !== null

            // The title and the status share the row's first baseline.
            ColumnLayout {
                Layout.alignment: Qt.AlignBaseline
                baselineOffset: withdrawalTitle.y + withdrawalTitle.baselineOffset
                spacing: Theme.spaceXXS

                StyledText {
                    id: withdrawalTitle
                    objectName: "withdrawalTitle"
                    text: TransferTexts.withdrawalTitle(row.modelData)
                    wrapMode: Text.NoWrap
                }
                RowLayout {
                    spacing: Theme.spaceS

                    TxLink {
                        txid: row.modelData.txid
                        network: "orvanta"
                        server: list.model.server
                    }
                    Symbol {
                        visible: row.hasPayment
                        name: "arrow.right"
                        size: Math.round(Theme.caption * 1.6)
                        color: Theme.slate
                    }
                    TxLink {
                        visible: row.hasPayment
                        txid: row.hasPayment ? row.modelData.paymentTxid : ""
                        network: "dogecoin"
                        server: list.model.server
                    }
                }
            }
            // The status takes the rest of the row, against its trailing edge.
            StyledText {
                objectName: "withdrawalStatus"
                Layout.alignment: Qt.AlignBaseline
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: TransferTexts.withdrawalStatus(row.modelData)
                color: row.paid ? Theme.tealInk : Theme.slate
            }
        }
    }
}
