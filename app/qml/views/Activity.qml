pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvanta

// The recent activity of one network: "On Orvanta" or "On Dogecoin", then the first rows of the
// address view's history in the bridge's order (a link to the transaction, its signed amount, and
// "pending" before its first confirmation), each followed by a rule; the `empty` text when there
// is nothing to list. The rows are the model's list of that network, which changes a row only
// where the history does. Assistive technology reads the rows as a list named by the heading,
// each item named by its amount, "pending" and its transaction, the link inside it.
ColumnLayout {
    id: activity

    required property AppModel model
    // A Kinds.Network.
    required property int network
    property string empty

    readonly property bool dogecoin: network === Kinds.Network.Dogecoin

    spacing: Theme.spaceS

    StyledText {
        id: heading
        Layout.fillWidth: true
        text: activity.dogecoin ? qsTr("On Dogecoin") : qsTr("On Orvanta")
        textStyle: "headline"
        color: activity.dogecoin ? Theme.amber : Theme.tealInk
        Accessible.role: Accessible.Heading
    }

    ListFrame {
        Layout.fillWidth: true
        spacing: Theme.spaceS
        empty: activity.empty
        name: heading.text
        model: activity.dogecoin ? activity.model.dogecoinActivity : activity.model.orvantaActivity

        delegate: ListRow {
            id: entry

            required property activityRow row

            objectName: "activityRow"
            spacing: Theme.spaceS
            rowSpacing: Theme.spaceM
            parts: [entry.row.amount, entry.row.pending ? pendingLabel.text : "",
                entry.transaction(entry.row.txid)]

            // The link, the amount and "pending" share one baseline, whatever their sizes.
            TxLink {
                Layout.alignment: Qt.AlignBaseline
                txid: entry.row.txid
                network: activity.network
                server: activity.model.server
            }
            Item {
                Layout.fillWidth: true
            }
            StyledText {
                objectName: "amount"
                Layout.alignment: Qt.AlignBaseline
                text: entry.row.amount
                monospaced: true
                wrapMode: Text.NoWrap
                Accessible.ignored: true
            }
            StyledText {
                id: pendingLabel
                objectName: "pending"
                Layout.alignment: Qt.AlignBaseline
                visible: entry.row.pending
                text: qsTr("pending")
                textStyle: "caption"
                color: Theme.slate
                wrapMode: Text.NoWrap
                Accessible.ignored: true
            }
        }
    }
}
