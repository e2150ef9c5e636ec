import QtQuick
import QtQuick.Layouts
import Orvanta

// A symbol before a text, both in one colour: status lines, result lines, notices. The symbol
// sits on the first line of a text that wraps. `selectable` lets the user select and copy the text.
// With `announced`, a message shown in answer to something the person did: a screen reader speaks
// it when it appears and whenever its text changes, and keyboard focus stays where it is
// (Announce).
RowLayout {
    id: label

    property string symbol
    property string text
    property color color: Theme.text
    property string textStyle: "body"
    property int weight: Theme.weight(textStyle)
    property bool selectable: false
    property bool monospaced: false
    property bool announced: false

    // What a reader was last told of the message ("" while hidden), and whether it has just
    // appeared (Qt Quick itself reports an item showing as it appears): Announce keeps them.
    property string spokenText: ""
    property bool appeared: false
    onVisibleChanged: {
        if (!announced)
            return
        appeared = visible
        Announce.afterChanges(label)
    }
    onTextChanged: if (announced) Announce.afterChanges(label)

    spacing: Theme.spaceS

    Accessible.role: announced ? Accessible.Notification : Accessible.StaticText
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
