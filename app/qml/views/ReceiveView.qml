import QtQuick

// Stands in for the view of this name until it is built.
Item {
    required property QtObject model
}
