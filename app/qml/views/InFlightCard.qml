pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvanta

// One payment in progress: its title, its progress (confirmation squares, or a row of named steps
// with a check mark for each one done), a sentence on what happens next and, when Dogecoin's
// blocks are late, a quiet note in amber. On a light cream card with a stripe of its tint.
// Assistive technology reads the card as one item of the list of payments in progress, named by
// what it shows in that order, each text once (its texts are left out of the tree, as they would
// say it again).
Card {
    id: inFlightCard

    // One card of the model's inFlightCards.
    required property inFlightCard card

    fill: Theme.withAlpha(Theme.cream, 0.35)
    stripe: Theme.tone(card.tint)
    stripeWidth: 4
    padding: Theme.paddingXL

    // A step, named with its state, as the symbol says it to the eye.
    function stepName(step: inFlightStep): string {
        return step.text + (step.done ? qsTr(", done") : "")
    }

    readonly property bool hasQuiet: card.quiet !== undefined && card.quiet !== null
    // The progress drawn: confirmation squares, named steps, or neither.
    readonly property bool showsBlocks: card.progress === Kinds.InFlightProgress.Blocks
    readonly property bool showsSteps: card.progress === Kinds.InFlightProgress.Steps
    // What the squares say, where the sentence under them does not begin with it already.
    readonly property string blocksName: {
        const label = Texts.confirmationsLabel(card.have, card.need)
        return showsBlocks && !card.detail.startsWith(label) ? label : ""
    }

    Accessible.role: Accessible.ListItem
    // Qt Quick Controls 6.4 put a pane's role over this one as assistive technology connects: the
    // item's is put back (AccessibleItems reports the role set here).
    Accessible.onRoleChanged: {
        if (Accessible.role !== Accessible.ListItem)
            Accessible.role = Accessible.ListItem
    }
    Accessible.name: {
        const said = [card.title, blocksName]
        if (showsSteps) {
            for (let i = 0; i < card.steps.length; ++i)
                said.push(stepName(card.steps[i]))
        }
        said.push(card.detail, hasQuiet ? card.quiet : "")
        return said.filter(part => part !== "").join(", ")
    }

    ColumnLayout {
        spacing: Theme.spaceM

        StyledText {
            objectName: "title"
            Layout.fillWidth: true
            text: inFlightCard.card.title
            textStyle: "headline"
            Accessible.ignored: true
        }

        ConfirmationBlocks {
            Layout.fillWidth: true
            visible: inFlightCard.showsBlocks
            have: inFlightCard.card.have
            need: inFlightCard.card.need
            Accessible.ignored: true
        }

        Flow {
            objectName: "steps"
            Layout.fillWidth: true
            visible: inFlightCard.showsSteps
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
                    Accessible.name: inFlightCard.stepName(modelData)
                    Accessible.ignored: true
                }
            }
        }

        StyledText {
            objectName: "detail"
            Layout.fillWidth: true
            text: inFlightCard.card.detail
            textStyle: "callout"
            color: Theme.slate
            Accessible.ignored: true
        }

        StyledText {
            objectName: "quiet"
            Layout.fillWidth: true
            visible: inFlightCard.hasQuiet
            text: visible ? inFlightCard.card.quiet : ""
            textStyle: "callout"
            color: Theme.amber
            Accessible.ignored: true
        }
    }
}
