pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvanta

// What is still on its way: a card for each deposit moving onto Orvanta, each withdrawal to
// Dogecoin and each payment sent on Dogecoin that no block holds yet (Texts.inFlightCards of the
// model's values). Nothing at all, not even spacing, when nothing is in progress.
ColumnLayout {
    id: inFlight

    required property AppModel model
    readonly property var cards: Texts.inFlightCards(model.info, model.deposits, model.withdrawals,
                                                     model.outgoing, model.status)

    visible: cards.length > 0
    spacing: Theme.spaceL

    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("In progress")

    Repeater {
        model: inFlight.cards

        InFlightCard {
            required property inFlightCard modelData
            Layout.fillWidth: true
            card: modelData
        }
    }
}
