import QtQuick
import QtQuick.Layouts
import Orvanta

// A labelled text field: the label above (subheadline, medium weight) and a single-line field
// under it whose accessible name is the label, with `prompt` as its placeholder. `text` is what is
// typed; the parent binds to it and may set it.
ColumnLayout {
    id: field

    property string label
    property alias text: input.text
    property bool monospaced: false
    property string prompt
    // The field itself, for focus and Return.
    readonly property alias input: input

    spacing: Theme.spaceXS

    StyledText {
        Layout.fillWidth: true
        text: field.label
        textStyle: "subheadline"
        font.weight: Theme.medium
        // The field carries the label for assistive technology.
        Accessible.ignored: true
    }

    InputField {
        id: input
        Layout.fillWidth: true
        monospaced: field.monospaced
        placeholderText: field.prompt
        accessibleName: field.label
    }
}
