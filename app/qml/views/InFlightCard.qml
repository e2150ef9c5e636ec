pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvanta

// One payment in progress: its title, its progress (confirmation squares, or a row of named steps
// with a check mark for each one done), a sentence on what happens next and, when Dogecoin's
// blocks are late, a quiet note in amber. On a light cream card with a stripe of its tint.
Card {
    id: inFlightCard

    // One card of the model's inFlightCards.
    required property inFlightCard card

    fill: Theme.withAlpha(Theme.cream, 0.35)
    stripe: Theme.tone(card.tint)
    stripeWidth: 4
    padding: Theme.paddingXL

    Accessible.role: Accessible.Grouping
    Accessible.name: card.title

    ColumnLayout {
        spacing: Theme.spaceM

        StyledText {
            objectName: "title"
            Layout.fillWidth: true
            text: inFlightCard.card.title
            textStyle: "headline"
        }

        ConfirmationBlocks {
            Layout.fillWidth: true
            visible: inFlightCard.card.progress === "blocks"
            have: inFlightCard.card.have
            need: inFlightCard.card.need
        }

        Flow {
            objectName: "steps"
            Layout.fillWidth: true
            visible: inFlightCard.card.progress === "steps"
            spacing: Theme.blockGapS

            Repeater {
                model: inFlightCard.card.steps

                SymbolLabel {
                    required property inFlightStep modelData
                    objectName: "step"
                    text: modelData.text
                    symbol: modelData.done ? "checkmark" : "circle"
                    color: modelData.done ? Theme.ink : Theme.slate
                    textStyle: "caption"
                    // Named with its state, as the symbol says it to the eye.
                    Accessible.name: modelData.text + (modelData.done ? qsTr(", done") : "")
                }
            }
        }

        StyledText {
            objectName: "detail"
            Layout.fillWidth: true
            text: inFlightCard.card.detail
            textStyle: "callout"
            color: Theme.slate
        }

        StyledText {
            objectName: "quiet"
            Layout.fillWidth: true
            visible: inFlightCard.card.quiet !== undefined && inFlightCard.card.quiet !== null
            text: visible ? inFlightCard.card.quiet : ""
            textStyle: "callout"
            color: Theme.amber
        }
    }
}
