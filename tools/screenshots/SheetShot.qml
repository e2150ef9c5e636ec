import QtQuick
import QtQuick.Layouts
import Orvanta

// A sheet over a view, as the review sheet will be.
Item {
    StyledText {
        x: 28
        y: 28
        text: "Wallet"
        textStyle: "title2"
        font.weight: Font.Bold
    }

    Sheet {
        id: sheet
        title: "Send on Dogecoin"
        width: 520
        defaultButton: sign
        Component.onCompleted: open()

        ColumnLayout {
            spacing: 18

            RowLayout {
                Layout.topMargin: 24
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                spacing: 10
                DogecoinCoin { Layout.preferredWidth: 30; Layout.preferredHeight: 30 }
                ColumnLayout {
                    spacing: 0
                    StyledText { text: "Send on Dogecoin"; textStyle: "title2"; font.weight: Font.Bold }
                    StyledText { text: "Check every line. Your device password signs exactly this."; color: Theme.slate }
                }
            }

            Card {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                fill: Theme.cream
                topPadding: 0
                bottomPadding: 0
                leftPadding: 14
                rightPadding: 14
                ColumnLayout {
                    spacing: 0
                    RowLayout {
                        Layout.topMargin: 10
                        Layout.bottomMargin: 10
                        ColumnLayout {
                            spacing: 2
                            StyledText { text: "To"; font.weight: Font.Medium }
                            SelectableText { text: "DH5yaieqoZN36fDVciNyRueRGvGLR3mr7L"; textStyle: "callout"; monospaced: true; color: Theme.slate }
                        }
                        Item { Layout.fillWidth: true }
                        StyledText { text: "12.5 DOGE"; monospaced: true }
                    }
                    Divider { Layout.fillWidth: true }
                    RowLayout {
                        Layout.topMargin: 10
                        Layout.bottomMargin: 10
                        StyledText { text: "Network fee" }
                        Item { Layout.fillWidth: true }
                        StyledText { text: "0.0226 DOGE"; monospaced: true }
                    }
                    Divider { Layout.fillWidth: true }
                    RowLayout {
                        Layout.topMargin: 10
                        Layout.bottomMargin: 10
                        StyledText { text: "Leaves your wallet"; font.weight: Font.Bold }
                        Item { Layout.fillWidth: true }
                        StyledText { text: "12.5226 DOGE"; monospaced: true; font.weight: Font.Bold }
                    }
                }
            }

            SymbolLabel {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                symbol: "exclamationmark.triangle.fill"
                text: "The device password didn't match, so nothing was signed. Try again."
                color: Theme.red
            }

            RowLayout {
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.bottomMargin: 24
                Item { Layout.fillWidth: true }
                BorderedButton { text: "Cancel"; onClicked: sheet.close() }
                ProminentButton { id: sign; text: "Sign with device password"; symbol: "touchid" }
            }
        }
    }
}
