import QtQuick
import QtQuick.Layouts
import Orvanta

// The shared components with sample values.
Item {
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 22

        ColumnLayout {
            spacing: 6
            StyledText { text: "Your address"; textStyle: "subheadline"; font.weight: Font.Medium; color: Theme.slate }
            RowLayout {
                SelectableText {
                    text: "DH5yaieqoZN36fDVciNyRueRGvGLR3mr7L"
                    textStyle: "title3"
                    monospaced: true
                }
                CopyButton { text: "DH5yaieqoZN36fDVciNyRueRGvGLR3mr7L" }
                CopyButton { text: "x"; copied: true }
            }
            StyledText { text: "The same on Dogecoin and Orvanta: one key, two networks."; textStyle: "callout"; color: Theme.slate }
        }

        RowLayout {
            spacing: 12
            BalanceTile {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                network: Kinds.Network.Dogecoin
                amount: "1234567.50000000"
            }
            BalanceTile {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                network: Kinds.Network.Orvanta
                amount: "-3.25"
                note: "+1.5 DOGE arriving, waiting for a block"
            }
        }
        BalanceTile {
            Layout.maximumWidth: 360
            Layout.fillWidth: true
            network: Kinds.Network.Orvanta
        }

        ColumnLayout {
            spacing: 12
            StyledText { text: "Send DOGE"; textStyle: "title2"; font.weight: Font.Bold }
            Field { Layout.fillWidth: true; label: "To address"; monospaced: true; text: "DH5yaieqoZN36fDVciNyRueRGvGLR3mr7L" }
            Field { Layout.maximumWidth: 220; Layout.fillWidth: true; label: "Amount (DOGE)"; monospaced: true; prompt: "0.0" }
            RowLayout {
                ProminentButton { text: "Review" }
                StyledText { text: "You review every payment, then your device password signs it."; textStyle: "caption"; color: Theme.slate }
            }
            ResultLine { Layout.fillWidth: true; result: ({ ok: true, message: "Connected to bridge.example.org." }) }
            ResultLine {
                Layout.fillWidth: true
                result: ({ ok: false, message: "The bridge refused the payment: the amount is below the minimum of 2 DOGE for a withdrawal. <b>Not bold</b>, because server texts are plain." })
            }
        }

        RowLayout {
            spacing: 24
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: code.implicitWidth
                implicitHeight: code.implicitHeight
                radius: 6
                color: "white"
                QRCodeView {
                    id: code
                    anchors.fill: parent
                    text: "DH5yaieqoZN36fDVciNyRueRGvGLR3mr7L"
                }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 8
                StyledText { text: "Recent activity"; textStyle: "title2"; font.weight: Font.Bold }
                StyledText { text: "On Orvanta"; textStyle: "headline"; color: Theme.tealInk }
                RowLayout {
                    spacing: 12
                    TxLink { txid: "4b2f9e0c1d7a53e8b6c0f2a9d4e1b7c3a5f8e2d6c9b0a1f4e7d3c6b9a2f5e8d1"; network: Kinds.Network.Orvanta; server: "https://bridge.example.org/" }
                    StyledText { text: "+12 DOGE"; monospaced: true }
                }
                Divider { Layout.fillWidth: true }
                StyledText { text: "On Dogecoin"; textStyle: "headline"; color: Theme.amber }
                RowLayout {
                    spacing: 12
                    TxLink { objectName: "hoverTarget"; txid: "9f1c2b3a4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e7f8"; network: Kinds.Network.Dogecoin }
                    StyledText { text: "\u22123 DOGE"; monospaced: true }
                    StyledText { text: "pending"; textStyle: "caption"; color: Theme.slate }
                }
                Divider { Layout.fillWidth: true }
                RowLayout {
                    spacing: 12
                    DogecoinCoin { Layout.preferredWidth: 18; Layout.preferredHeight: 18 }
                    DogecoinCoin { Layout.preferredWidth: 34; Layout.preferredHeight: 34 }
                    DogecoinCoin { Layout.preferredWidth: 64; Layout.preferredHeight: 64 }
                    Image {
                        source: "qrc:/qt/qml/Orvanta/images/AppIcon.svg"
                        sourceSize: Qt.size(64, 64)
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
