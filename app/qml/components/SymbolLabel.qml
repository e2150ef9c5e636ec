import QtQuick
import QtQuick.Layouts
import Orvanta

// A symbol before a text, both in one colour: status lines, result lines, notices. The symbol
// sits on the first line of a text that wraps. `selectable` lets the user select and copy the text.
RowLayout {
    id: label

    property string symbol
    property string text
    property color color: Theme.text
    property string textStyle: "body"
    property int weight: Theme.weight(textStyle)
    property bool selectable: false
    property bool monospaced: false

    spacing: Theme.spaceS

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Symbol {
        Layout.alignment: Qt.AlignTop
        Layout.preferredHeight: metrics.height
        name: label.symbol
        color: label.color
        size: Math.round(metrics.height * 1.05)
        visible: label.symbol !== ""
    }

    FontMetrics {
        id: metrics
        font.pointSize: Theme.size(label.textStyle)
    }

    StyledText {
        Layout.fillWidth: true
        visible: !label.selectable
        text: label.text
        color: label.color
        textStyle: label.textStyle
        monospaced: label.monospaced
        font.weight: label.weight
        Accessible.ignored: true
    }

    SelectableText {
        Layout.fillWidth: true
        visible: label.selectable
        text: label.text
        color: label.color
        selectedTextColor: label.color
        textStyle: label.textStyle
        monospaced: label.monospaced
        font.weight: label.weight
        Accessible.ignored: true
    }
}
