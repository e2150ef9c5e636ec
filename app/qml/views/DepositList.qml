import QtQuick
import QtQuick.Layouts
import Orvanta

// The wallet's deposits to its bridge deposit address, in the bridge's order: the Dogecoin
// transaction, the amount and how far the deposit has come.
ColumnLayout {
    id: list

    required property QtObject model

    spacing: 8

    StyledText {
        Layout.fillWidth: true
        text: qsTr("Your deposits")
        textStyle: "title3"
        font.weight: Font.Bold
    }

    StyledText {
        Layout.fillWidth: true
        visible: list.model.deposits.length === 0
        text: qsTr("None yet. They show up here once Dogecoin sees them.")
        color: Theme.slate
    }

    Repeater {
        model: list.model.deposits

        ColumnLayout {
            id: row

            required property var modelData
            readonly property bool credited: modelData.status === "credited"

            Layout.fillWidth: true
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                TxLink {
                    txid: row.modelData.txid
                    network: "dogecoin"
                    server: list.model.server
                }
                StyledText {
                    text: Format.displayAmount(row.modelData.amount) + " DOGE"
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
            Divider { Layout.fillWidth: true }
        }
    }
}
