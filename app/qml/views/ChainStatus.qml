pragma ComponentBehavior: Bound

import QtQuick
import Orvanta

// The chain status at the foot of the sidebar, in caption text: the connection error alone (red),
// or the Dogecoin line (amber) over the Orvanta line (teal), or "Connecting…". What it says is
// Texts.chainStatus of the model's connection error and status. The connection error and
// "Connecting…" are spoken by a screen reader as they appear.
//
// The labels stand in a Column, not a ColumnLayout: Qt 6.4's layouts keep a label that the
// Repeater dropped until their next polish, and a layout moved before that (the window resized,
// the settings bar shown above it, just after a status with fewer lines) reads the freed label.
Column {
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
            width: status.width
            text: line.text
            symbol: line.symbol
            color: Theme.tone(line.tone)
            textStyle: "caption"
            // A reader hears the bridge go out of reach and the wallet connect again, not each
            // new block of a syncing chain.
            announced: line.tone === "red" || line.tone === "slate"
        }
    }
}
