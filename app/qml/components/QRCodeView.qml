import QtQuick
import Orvanta

// The QR code of `text` (error correction level M), its modules sharp at any size, filling the
// frame it is given. Nothing is drawn for a text too long for a QR code; `hasCode` says which.
Item {
    id: view

    property string text
    readonly property bool hasCode: image.hasCode

    implicitWidth: 200
    implicitHeight: 200

    Accessible.role: Accessible.Graphic
    Accessible.name: hasCode ? qsTr("QR code") : ""

    QRCodeImage {
        id: image
        anchors.fill: parent
        text: view.text
        visible: image.hasCode
    }
}
