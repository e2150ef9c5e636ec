import QtQuick
import QtQuick.Templates as T
import Orvanta

// A single-line text field in the rounded-border look: the placeholder while empty, a focus ring,
// no autocorrection. `monospaced` uses the fixed-width font (keys, addresses, amounts); `secure`
// masks what is typed. Pressing Return does nothing unless the view handles `accepted`.
T.TextField {
    id: control

    property bool monospaced: false
    property bool secure: false
    // The name assistive technology reads: the placeholder unless a label names the field. A
    // masked field is named through this property (see cpp/AccessibleItems.h).
    property string accessibleName: placeholderText

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            placeholderText ? placeholder.implicitWidth + leftPadding + rightPadding : 0)
                   || contentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    topPadding: Theme.fieldPadding
    bottomPadding: Theme.fieldPadding
    leftPadding: Theme.paddingS
    rightPadding: Theme.paddingS

    echoMode: secure ? TextInput.Password : TextInput.Normal
    passwordCharacter: "\u2022"
    font.family: monospaced ? Theme.monoFamily : Theme.uiFont.family
    font.pointSize: Theme.body
    color: Theme.text
    placeholderTextColor: Theme.placeholder
    selectionColor: Theme.selection
    selectedTextColor: Theme.text
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                      | (secure ? Qt.ImhSensitiveData | Qt.ImhHiddenText : 0)
    hoverEnabled: true
    opacity: enabled ? 1 : 0.5

    Accessible.role: Accessible.EditableText
    Accessible.name: accessibleName

    Text {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height - control.topPadding - control.bottomPadding
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        elide: Text.ElideRight
        textFormat: Text.PlainText
        visible: !control.length && !control.preeditText
        Accessible.ignored: true
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 28
        radius: Theme.radiusField
        color: Theme.fieldFill
        border.width: 1
        border.color: control.activeFocus ? Theme.withAlpha(Theme.tealInk, 0.9)
                    : control.hovered ? Theme.controlOutlineHover
                    : Theme.controlOutline

        FocusRing {
            target: parent
            targetRadius: Theme.radiusField
            visible: control.activeFocus
        }
    }
}
