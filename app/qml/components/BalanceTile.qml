import QtQuick
import QtQuick.Layouts
import Orvanta

// The balance of one network on a card: "On Dogecoin" (with the coin) or "On Orvanta", the amount
// in large fixed-width digits that roll when it changes ("…" while it is not known yet) followed
// by "DOGE", and a note under it (the network's default line unless `note` is given). An amount too
// wide for the card is drawn smaller, so that it never runs out of it.
Card {
    id: tile

    // "dogecoin" or "orvanta".
    property string network: "orvanta"
    // A decimal DOGE text as the bridge gives it, or null while not known.
    property var amount: null
    // The line under the amount, or null for the network's default line.
    property var note: null

    readonly property bool dogecoin: network === "dogecoin"
    readonly property string title: qsTr("On ") + (dogecoin ? qsTr("Dogecoin") : qsTr("Orvanta"))
    readonly property string amountText: amount === null || amount === undefined
                                         ? "\u2026" : Format.displayAmount(String(amount))
    readonly property string noteText: note !== null && note !== undefined ? String(note)
                                       : dogecoin ? qsTr("A block about every minute")
                                                  : qsTr("Final in about two seconds")

    fill: dogecoin ? Theme.cream : Theme.tealWash
    stripe: dogecoin ? Theme.gold : Theme.teal
    stripeWidth: 5
    padding: Theme.paddingXXL

    Accessible.role: Accessible.Grouping
    Accessible.name: title

    ColumnLayout {
        spacing: Theme.spaceXS

        RowLayout {
            spacing: Theme.spaceS

            DogecoinCoin {
                visible: tile.dogecoin
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
            }
            StyledText {
                objectName: "title"
                text: tile.title
                textStyle: "headline"
                color: tile.dogecoin ? Theme.amber : Theme.tealInk
            }
        }

        RowLayout {
            id: amountRow
            spacing: Theme.spaceS

            // The amount's width at full size, against the room the card has for it (the card is
            // sized by its parent, not by this row).
            TextMetrics {
                id: fullSize
                text: tile.amountText
                font.family: amountLabel.font.family
                font.pointSize: Theme.scaled(30)
                font.bold: true
            }
            readonly property real room: tile.availableWidth - dogeLabel.implicitWidth - spacing
            readonly property real fit: Math.min(1, room / Math.max(1, fullSize.advanceWidth))

            RollingNumber {
                id: amountLabel
                objectName: "amount"
                Layout.alignment: Qt.AlignBaseline
                text: tile.amountText
                // The fixed-width font draws its ellipsis as three specks.
                font.family: tile.amountText === "\u2026" ? Theme.uiFont.family : Theme.monoFamily
                font.pointSize: Theme.scaled(30) * Math.max(0.1, amountRow.fit)
                font.bold: true
                color: Theme.text
            }
            StyledText {
                id: dogeLabel
                Layout.alignment: Qt.AlignBaseline
                text: "DOGE"
                color: Theme.slate
            }
        }

        StyledText {
            objectName: "note"
            Layout.fillWidth: true
            text: tile.noteText
            textStyle: "callout"
            color: Theme.slate
        }
    }
}
