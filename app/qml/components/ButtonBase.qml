import QtQuick
import QtQuick.Templates as T
import Orvanta

// What the window's buttons share: the label (an optional symbol before the text), the body font,
// keyboard focus with a visible ring, and the accessible name. A focused button is pressed with
// Space, Return or Enter, as on the desktop; it takes Return and Enter before any shortcut (a
// sheet's default button keeps them only while no button has focus). Each look (ProminentButton,
// BorderedButton, PlainButton, LinkButton) draws its own background and label colour.
T.Button {
    id: control

    // The colour the look is tinted with: the fill of a prominent button, the text of a plain one
    // or a link.
    property color tint: Theme.ink
    // A symbol of Theme.symbols before the text, or none.
    property string symbol
    // A button that removes something: drawn in red.
    property bool destructive: false
    // The larger control size.
    property bool large: false
    // The label's width is at least this much.
    property real minimumContentWidth: 0
    property color labelColor: Theme.text
    property bool underline: false
    property real cornerRadius: 6

    // Every look is at least Theme.minimumTarget wide and high, its label centred in it.
    implicitWidth: Math.max(Theme.minimumTarget, implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.minimumTarget, implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    topPadding: large ? 8 : 5
    bottomPadding: large ? 8 : 5
    leftPadding: large ? 18 : 12
    rightPadding: large ? 18 : 12
    font.family: Theme.uiFont.family
    font.pointSize: large ? Theme.scaled(14) : Theme.body
    font.weight: Theme.medium
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    // A disabled button fades, its label still readable (at least 3:1 against what is behind it in
    // both appearances); a look with a coloured fill draws its own disabled colours instead.
    property real disabledOpacity: 0.6
    opacity: enabled ? 1 : disabledOpacity

    Accessible.role: Accessible.Button
    Accessible.name: text
    // A reader hears the button turn greyed or usable (Qt Quick 6.4 sends no event for it).
    onEnabledChanged: Announce.enabledChanged(control)

    // (Qt Quick Controls 6.4 press a button with Space only.)
    function isActivationKey(event) {
        return (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                && (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier
    }
    Keys.onShortcutOverride: event => event.accepted = control.isActivationKey(event)
    Keys.onPressed: event => {
        if (!control.isActivationKey(event))
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            control.clicked()
    }

    contentItem: Item {
        implicitWidth: Math.max(control.minimumContentWidth, row.implicitWidth)
        implicitHeight: row.implicitHeight

        Row {
            id: row
            anchors.centerIn: parent
            spacing: Theme.spaceS

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.symbol !== ""
                name: control.symbol
                color: control.labelColor
                size: Math.round(label.font.pixelSize > 0 ? label.font.pixelSize * 1.25
                                                          : label.height * 0.95)
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font.family: control.font.family
                font.pointSize: control.font.pointSize
                font.weight: control.font.weight
                font.underline: control.underline
                color: control.labelColor
                textFormat: Text.PlainText
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
    }

    FocusRing {
        target: control.background
        targetRadius: control.cornerRadius
        visible: control.visualFocus
    }
}
