pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvanta

// The balance of one network on a card: "On Dogecoin" (with the coin) or "On Orvanta", the amount
// in large fixed-width digits that roll when it changes ("…" while it is not known yet) followed
// by "DOGE", and a note under it (the network's default line unless `note` is given). An amount too
// wide for the card is drawn smaller, so that it never runs out of it.
Card {
    id: tile

    // A Kinds.Network.
    property int network: Kinds.Network.Orvanta
    // A decimal DOGE text as the bridge gives it, or null while not known.
    property var amount: null
    // The line under the amount, or null for the network's default line.
    property var note: null

    readonly property bool dogecoin: network === Kinds.Network.Dogecoin
    readonly property string title: qsTr("On ") + (dogecoin ? qsTr("Dogecoin") : qsTr("Orvanta"))
    readonly property string amountText: amount === null || amount === undefined
                                         ? "\u2026" : Texts.displayAmount(String(amount))
    readonly property string noteText: note !== null && note !== undefined ? String(note)
                                       : dogecoin ? qsTr("A block about every minute")
                                                  : qsTr("Final in about two seconds")

    fill: dogecoin ? Theme.cream : Theme.tealWash
    stripe: dogecoin ? Theme.gold : Theme.teal
    stripeWidth: 5
    padding: Theme.paddingXXL

    Accessible.name: title

    // Rows of fixed heights, packed at the top: the title, the amount and the note start on the
    // same lines in both tiles, whatever the coin, the amount's size or a note that wraps.
    ColumnLayout {
        spacing: Theme.spaceXS

        RowLayout {
            Layout.preferredHeight: Math.max(18, titleLabel.implicitHeight)
            spacing: Theme.spaceS

            DogecoinCoin {
                visible: tile.dogecoin
                size: 18
            }
            StyledText {
                id: titleLabel
                objectName: "title"
                text: tile.title
                textStyle: "headline"
                color: tile.dogecoin ? Theme.amber : Theme.tealInk
                // The card is named by it already.
                Accessible.ignored: true
            }
        }

        // The amount and "DOGE" on one baseline, always where the full-size digits put it, so that
        // a smaller amount (or the placeholder) does not move the rows below.
        Item {
            id: amountRow
            Layout.fillWidth: true
            Layout.preferredHeight: fullSize.height
            implicitWidth: fullSize.fullWidth + gap
                           + dogeLabel.implicitWidth

            readonly property real gap: Theme.spaceS
            readonly property real baselineY: fullSize.ascent

            // The amount's font at full size, against the room the card has for it (the card is
            // sized by its parent, not by this row).
            FontMetrics {
                id: fullSize
                font.family: Theme.monoFamily
                font.pointSize: Theme.scaled(30)
                font.bold: true
                // The amount's width at full size. (The font's size is read so that it follows a
                // change of size: a font read and not used would be compiled away.)
                readonly property real fullWidth: font.pointSize > 0
                                                  ? advanceWidth(tile.amountText) : 0
            }
            readonly property real room: tile.availableWidth - dogeLabel.implicitWidth - gap
            // (Full size while the card has no room yet, as it is being laid out: the digits are
            // not laid out first at a tenth of their size, which takes a font of its own.)
            readonly property real fit: room > 0
                                        ? Math.min(1, room / Math.max(1, fullSize.fullWidth)) : 1

            RollingNumber {
                id: amountLabel
                objectName: "amount"
                y: amountRow.baselineY - baselineOffset
                text: tile.amountText
                font.family: Theme.monoFamily
                font.pointSize: Theme.scaled(30) * Math.max(0.1, amountRow.fit)
                font.bold: true
                color: Theme.text
                // The fixed-width font draws its ellipsis as three specks on the baseline: the
                // placeholder draws its own dots instead.
                opacity: placeholder.visible ? 0 : 1
            }
            // "…" while the amount is not known: three dots half-way up the digits, in the digits'
            // colour.
            Row {
                id: placeholder
                objectName: "placeholder"
                visible: tile.amountText === "\u2026"
                readonly property real digitHeight: digit.tightBoundingRect.height
                readonly property real dot: Math.max(2, Math.round(digitHeight * 0.24))
                // From where the digits start: centred on the ellipsis's narrow cell, the dots
                // would reach over the card's stripe and under "DOGE".
                x: amountLabel.x
                y: Math.round(amountRow.baselineY - digitHeight / 2 - dot / 2)
                spacing: Math.round(dot * 0.7)
                Accessible.ignored: true

                TextMetrics {
                    id: digit
                    font: amountLabel.font
                    text: "0"
                }
                Repeater {
                    model: 3
                    Rectangle {
                        width: placeholder.dot
                        height: placeholder.dot
                        radius: placeholder.dot / 2
                        color: Theme.text
                    }
                }
            }
            StyledText {
                id: dogeLabel
                x: (placeholder.visible ? placeholder.x + placeholder.width
                                        : amountLabel.x + amountLabel.width) + amountRow.gap
                y: amountRow.baselineY - baselineOffset
                text: "DOGE"
                color: Theme.slate
                wrapMode: Text.NoWrap
            }
        }

        StyledText {
            objectName: "note"
            Layout.fillWidth: true
            text: tile.noteText
            textStyle: "callout"
            color: Theme.slate
        }

        // What a taller neighbour adds to this tile's height stays below the note.
        Item {
            Layout.fillHeight: true
        }
    }
}
