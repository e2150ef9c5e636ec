import QtQuick
import Orvanta

// A text that the user can select and copy (addresses, keys, messages), read-only and always
// plain text, in one of the window's text styles.
TextEdit {
    property string textStyle: "body"
    property bool monospaced: false

    readOnly: true
    selectByMouse: true
    selectByKeyboard: true
    activeFocusOnPress: true
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    color: Theme.text
    selectionColor: Theme.selection
    selectedTextColor: Theme.text
    font.family: monospaced ? Theme.monoFamily : Theme.uiFont.family
    font.pointSize: Theme.size(textStyle)
    font.weight: Theme.weight(textStyle)

    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
