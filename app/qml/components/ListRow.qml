import QtQuick
import QtQuick.Layouts
import Orvanta

// One row of a ListFrame: its items side by side (`spacing` apart), then the rule under them. As
// large as the list is wide. Assistive technology meets it as one item of the list, named by
// `parts` (what the row shows, in the order a person needs it) joined with ", "; the row's texts
// say nothing more, so they are left out of the tree, while its controls stay inside the item.
ColumnLayout {
    id: row

    default property alias content: line.data
    property alias rowSpacing: line.spacing
    // The texts that name the row; empty ones are left out.
    property list<string> parts

    // "transaction" and the shortened id, as the row's link to it shows it.
    function transaction(txid: string): string {
        return qsTr("transaction %1").arg(Texts.shortTransactionId(txid))
    }

    width: ListView.view ? ListView.view.width : implicitWidth
    Layout.fillWidth: true
    spacing: Theme.spaceM

    Accessible.role: Accessible.ListItem
    Accessible.name: {
        const said = []
        for (let i = 0; i < parts.length; ++i) {
            if (parts[i] !== "")
                said.push(parts[i])
        }
        return said.join(", ")
    }

    RowLayout {
        id: line
        Layout.fillWidth: true
        spacing: Theme.spaceL
    }
    Divider {
        Layout.fillWidth: true
    }
}
