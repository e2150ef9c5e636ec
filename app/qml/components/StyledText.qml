import QtQuick
import Orvanta

// A text a person reads, in one of the window's text styles ("title2", "title3", "headline",
// "subheadline", "body", "callout", "caption"). Always plain text, so a server's text is shown as
// written. Wraps when given less width than it needs. With `announced`, a message shown in answer
// to something the person did: a screen reader speaks it when it appears and whenever its text
// changes, and keyboard focus stays where it is (Announce).
Text {
    id: styled

    property string textStyle: "body"
    property bool monospaced: false
    property bool announced: false

    // What a reader was last told of the message ("" while hidden), and whether it has just
    // appeared (Qt Quick itself reports an item showing as it appears): Announce keeps them.
    property string spokenText: ""
    property bool appeared: false
    // (Only a message keeps track: a text that is not one does nothing here, also not while the
    // bindings that show it are still being evaluated.)
    onVisibleChanged: {
        if (!announced)
            return
        appeared = visible
        Announce.afterChanges(styled)
    }
    onTextChanged: if (announced) Announce.afterChanges(styled)

    color: Theme.text
    font.family: monospaced ? Theme.monoFamily : Theme.uiFont.family
    font.pointSize: Theme.size(textStyle)
    font.weight: Theme.weight(textStyle)
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    linkColor: Theme.ink

    Accessible.role: announced ? Accessible.Notification : Accessible.StaticText
    Accessible.name: text
}
