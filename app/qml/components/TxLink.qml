import QtQuick
import QtQuick.Templates as T
import Orvanta

// A link to a transaction's web page: the first 10 characters of the id, "…" and its last 6, in
// fixed-width callout text; the whole id as help text on hover. The ids come from the bridge: they
// are shown as its texts are, without control characters. Dogecoin transactions open in a
// public explorer, Orvanta ones on the bridge server's own page. An id that gives no valid link is
// shown the same but opens nothing. Space, Return and Enter open it from the keyboard.
T.AbstractButton {
    id: link

    property string txid
    // A Kinds.Network.
    property int network
    // The bridge server's base URL.
    property url server

    readonly property url url: Format.transactionUrl(txid, network, server)
    readonly property bool hasLink: String(url) !== ""

    text: Texts.shortTransactionId(txid)
    // At least Theme.minimumTarget wide and high, the id centred in that height.
    implicitWidth: Math.max(Theme.minimumTarget,
                            contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.minimumTarget,
                             contentItem.implicitHeight + topPadding + bottomPadding)
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    font.family: Theme.monoFamily
    font.pointSize: Theme.callout

    Accessible.role: Accessible.Link
    // Qt Quick Controls 6.4 put a button's role over this one as assistive technology connects:
    // the link's is put back (AccessibleItems reports the role set here).
    Accessible.onRoleChanged: {
        if (Accessible.role !== Accessible.Link)
            Accessible.role = Accessible.Link
    }
    Accessible.name: text
    Accessible.description: Texts.transactionId(txid)

    // The whole id as help, made while the pointer is on the link.
    readonly property HelpTip help: helpLoader.item as HelpTip

    onClicked: {
        if (hasLink)
            Qt.openUrlExternally(url)
    }

    // Focused, it opens with Return or Enter as well as Space, before any shortcut (a sheet's
    // default button does not take them from it).
    function isActivationKey(event) {
        return (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                && (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier
    }
    Keys.onShortcutOverride: event => event.accepted = link.isActivationKey(event)
    Keys.onPressed: event => {
        if (!link.isActivationKey(event))
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            link.clicked()
    }

    contentItem: Text {
        text: link.text
        font: link.font
        color: !link.hasLink ? Theme.text
             : link.down ? Qt.darker(Theme.ink, Theme.dark ? 1.3 : 0.7) : Theme.ink
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.baseline
            anchors.topMargin: Theme.spaceXXS
            height: 1
            color: Theme.withAlpha(parent.color, link.hovered ? 0.9 : 0.3)
            visible: link.hasLink
        }
    }

    Loader {
        id: helpLoader
        active: link.hovered && link.txid !== ""
        sourceComponent: HelpTip {
            delay: 600
        }
        // Shown from here, after its delay is set: the delay counts from the showing.
        onLoaded: {
            const help = helpLoader.item as HelpTip
            help.parent = link
            help.text = Qt.binding(() => Texts.transactionId(link.txid))
            help.visible = true
        }
    }

    HoverHandler {
        cursorShape: link.hasLink ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    FocusRing {
        target: link.contentItem
        targetRadius: 2
        visible: link.visualFocus
    }
}
