import QtQuick
import QtQuick.Layouts
import Orvanta

// The wallet's one address, which receives on both networks: as a QR code, as text to select or
// copy, and how to get DOGE onto Orvanta.
ColumnLayout {
    id: view
    objectName: "receiveView"

    required property AppModel model

    readonly property string address: model.address ?? ""

    spacing: Theme.blockGapM

    StyledText {
        Layout.fillWidth: true
        text: qsTr("Anyone can send you DOGE on Dogecoin or on Orvanta at this address.")
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.blockGapXL

        // White in both appearances, so that any camera reads the code; the code's own quiet zone
        // is the card's margin.
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: addressCode.implicitWidth
            implicitHeight: addressCode.implicitHeight
            radius: Theme.radiusM
            color: "#FFFFFF"

            QRCodeView {
                id: addressCode
                objectName: "addressCode"
                anchors.fill: parent
                text: view.address
                Accessible.name: hasCode ? qsTr("QR code of your address") : ""
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: Theme.spaceM

            SelectableText {
                Layout.fillWidth: true
                text: view.address
                textStyle: "title3"
                monospaced: true
                wrapMode: TextEdit.WrapAnywhere
            }
            CopyButton {
                text: view.address
            }
            StyledText {
                Layout.fillWidth: true
                Layout.maximumWidth: 360
                text: qsTr("From an exchange or another wallet, choose the Dogecoin network. To get DOGE onto Orvanta, receive it on Dogecoin and use Move to Orvanta.")
                textStyle: "callout"
                color: Theme.slate
            }
        }
    }
}
