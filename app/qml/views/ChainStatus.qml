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

    Repeater {
        model: status.lines

        SymbolLabel {
            required property statusLine modelData
            Layout.fillWidth: true
            text: modelData.text
            symbol: modelData.symbol
            color: Theme.tone(modelData.tone)
            textStyle: "caption"
        }
    }
}
