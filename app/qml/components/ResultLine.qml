import QtQuick
import Orvanta

// The outcome of a view's action: nothing while `result` is null; otherwise its message after a
// check mark in teal (ok) or a warning sign in red (failed). The message wraps onto as many lines
// as it needs and can be selected and copied.
//
// `result` is an action result, a plain object { ok: bool, message: string }; views keep one as
// their own state, null until the first action. Each new result is spoken by a screen reader, also
// one whose message is the same as the last (the same failure again).
SymbolLabel {
    id: line

    property var result: null

    readonly property bool ok: !!result && !!result.ok

    visible: !!result
    symbol: ok ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
    color: ok ? Theme.tealInk : Theme.red
    text: result ? String(result.message ?? "") : ""
    selectable: true
    announced: true
    onResultChanged: {
        if (!result)
            return
        spokenText = ""
        Announce.afterChanges(line)
    }
}
