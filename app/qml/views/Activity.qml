import QtQuick
import QtQuick.Layouts
import Orvanta

// The recent activity of one network: "On Orvanta" or "On Dogecoin", then the first rows of the
// address view's history in the bridge's order (a link to the transaction, its signed amount, and
// "pending" before its first confirmation), each followed by a rule; the `empty` text when there
// is nothing to list.
ColumnLayout {
    id: activity

    required property QtObject model
    // "orvanta" or "dogecoin".
    required property string network
    // The address view whose history is listed (model.vm or model.doge), or undefined.
    property var view
    property string empty

    readonly property bool dogecoin: network === "dogecoin"
    readonly property var rows: Texts.activityRows(view)

    spacing: 6

    StyledText {
        Layout.fillWidth: true
        text: activity.dogecoin ? qsTr("On Dogecoin") : qsTr("On Orvanta")
        textStyle: "headline"
        color: activity.dogecoin ? Theme.amber : Theme.tealInk
        Accessible.role: Accessible.Heading
    }

    StyledText {
        objectName: "emptyText"
        Layout.fillWidth: true
        visible: activity.rows.length === 0
        text: activity.empty
        color: Theme.slate
    }

    Repeater {
        model: activity.rows

        ColumnLayout {
            id: row

            required property var modelData
            required property int index

            objectName: "activityRow"
            Layout.fillWidth: true
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                // The link, the amount and "pending" share one baseline, whatever their sizes.
                TxLink {
                    Layout.alignment: Qt.AlignBaseline
                    txid: row.modelData.txid
                    network: activity.network
                    server: activity.model.server
                }
                Item {
                    Layout.fillWidth: true
                }
                StyledText {
                    objectName: "amount"
                    Layout.alignment: Qt.AlignBaseline
                    text: row.modelData.amount
                    monospaced: true
                    wrapMode: Text.NoWrap
                }
                StyledText {
                    objectName: "pending"
                    Layout.alignment: Qt.AlignBaseline
                    visible: row.modelData.pending
                    text: qsTr("pending")
                    textStyle: "caption"
                    color: Theme.slate
                    wrapMode: Text.NoWrap
                }
            }
            Divider {
                Layout.fillWidth: true
            }
        }
    }
}
