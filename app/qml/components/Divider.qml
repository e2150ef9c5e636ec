import QtQuick
import Orvanta

// A thin horizontal rule between rows; give it the width of the rows (Layout.fillWidth).
Rectangle {
    implicitWidth: 100
    implicitHeight: 1
    color: Theme.separator
    Accessible.ignored: true
}
