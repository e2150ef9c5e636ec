pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvanta

// What is still on its way: a card for each deposit moving onto Orvanta, each withdrawal to
// Dogecoin and each payment sent on Dogecoin that no block holds yet (the model's inFlightCards,
// whose rows change only where a card does). Nothing at all, not even spacing, when nothing is in
// progress. Only the cards in sight in the page's scroll area have delegates (PageList).
// Assistive technology reads it as the list "In progress", each card one item of it.
ColumnLayout {
    id: inFlight

    required property AppModel model

    visible: cards.count > 0
    spacing: 0

    Accessible.role: Accessible.List
    Accessible.name: qsTr("In progress")

    PageList {
        id: cards
        objectName: "cards"
        Layout.fillWidth: true
        spacing: Theme.spaceL
        model: inFlight.model.inFlightCards

        delegate: InFlightCard {
            width: ListView.view.width
        }
    }
}
