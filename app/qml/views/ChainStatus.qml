pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvanta

// The chain status at the foot of the sidebar, in caption text: the connection error alone (red),
// or the Dogecoin line (amber) over the Orvanta line (teal), or "Connecting…". What it says is
// Texts.chainStatus of the model's connection error and status.
ColumnLayout {
    id: status

    required property AppModel model
    readonly property var lines: Texts.chainStatus(model.connectionError, model.status)

    spacing: Theme.spaceXS

    // One label per line, kept while the number of lines stays: a refresh that brings the same
    // status makes no new labels.
    Repeater {
        model: status.lines.length

        SymbolLabel {
            required property int index
            readonly property statusLine line: status.lines[index]
            Layout.fillWidth: true
            text: line.text
            symbol: line.symbol
            color: Theme.tone(line.tone)
            textStyle: "caption"
        }
    }
}
