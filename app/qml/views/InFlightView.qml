pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvanta

// What is still on its way: a card for each deposit moving onto Orvanta, each withdrawal to
// Dogecoin and each payment sent on Dogecoin that no block holds yet (the model's inFlightCards,
// whose rows change only where a card does). Nothing at all, not even spacing, when nothing is in
// progress.
ColumnLayout {
    id: inFlight

    required property AppModel model

    visible: cards.count > 0
    spacing: Theme.spaceL

    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("In progress")

    Repeater {
        id: cards
        model: inFlight.model.inFlightCards

        InFlightCard {
            Layout.fillWidth: true
        }
    }
}
