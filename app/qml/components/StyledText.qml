import QtQuick
import Orvanta

// A text a person reads, in one of the window's text styles ("title2", "title3", "headline",
// "subheadline", "body", "callout", "caption"). Always plain text, so a server's text is shown as
// written. Wraps when given less width than it needs.
Text {
    property string textStyle: "body"
    property bool monospaced: false

    color: Theme.text
    font.family: monospaced ? Theme.monoFamily : Theme.uiFont.family
    font.pointSize: Theme.size(textStyle)
    font.weight: Theme.weight(textStyle)
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    linkColor: Theme.ink

    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
