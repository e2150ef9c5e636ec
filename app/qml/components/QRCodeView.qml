import QtQuick
import Orvanta

// The QR code of `text` (error correction level M) with its quiet zone of four light modules, each
// module a sharp square of whole pixels. Its own size puts the modules as near to 200 points wide as
// that allows; given another size, the code is drawn as large as fits, centred. Nothing is drawn for
// a text too long for a QR code; `hasCode` says which.
Item {
    id: view

    property string text
    readonly property bool hasCode: image.hasCode
    // The side of one module as drawn, in points.
    readonly property real moduleSize: image.moduleSize
    readonly property int quietZone: image.quietZone

    implicitWidth: image.implicitWidth
    implicitHeight: image.implicitHeight

    Accessible.role: Accessible.Graphic
    Accessible.name: hasCode ? qsTr("QR code") : ""

    QRCodeImage {
        id: image
        anchors.fill: parent
        text: view.text
        visible: image.hasCode
    }
}
