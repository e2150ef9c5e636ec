import QtQuick
import QtQuick.Layouts
import Orvanta

// The styled controls in their states, the card and the divider, and every symbol.
Item {
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 18

        StyledText { text: "Buttons"; textStyle: "title3"; font.weight: Font.Bold }
        GridLayout {
            columns: 2
            columnSpacing: 14
            rowSpacing: 12

            StyledText { text: "prominent"; color: Theme.slate; textStyle: "caption" }
            RowLayout {
                spacing: 12
                ProminentButton { text: "Review" }
                ProminentButton { objectName: "hoverTarget"; text: "Hovered" }
                ProminentButton { text: "Focused"; Component.onCompleted: forceActiveFocus(Qt.TabFocusReason) }
                ProminentButton { text: "Disabled"; enabled: false }
                ProminentButton { text: "Sign with device password"; symbol: "touchid" }
            }

            StyledText { text: "tinted, large"; color: Theme.slate; textStyle: "caption" }
            RowLayout {
                spacing: 12
                ProminentButton { text: "Review move"; tint: Theme.teal }
                ProminentButton { text: "Review withdrawal"; tint: Theme.gold }
                ProminentButton { text: "Create a new wallet"; large: true; minimumContentWidth: 220 }
            }

            StyledText { text: "tinted, disabled"; color: Theme.slate; textStyle: "caption" }
            RowLayout {
                spacing: 12
                ProminentButton { text: "Review move"; tint: Theme.teal; enabled: false }
                ProminentButton { text: "Review withdrawal"; tint: Theme.gold; enabled: false }
                PlainButton { text: "Copy"; enabled: false }
            }

            StyledText { text: "bordered"; color: Theme.slate; textStyle: "caption" }
            RowLayout {
                spacing: 12
                BorderedButton { text: "Cancel" }
                BorderedButton { text: "Refresh"; symbol: "arrow.clockwise" }
                BorderedButton { text: "Remove wallet from this computer\u2026"; destructive: true }
                BorderedButton { text: "Disabled"; enabled: false }
            }

            StyledText { text: "plain, link"; color: Theme.slate; textStyle: "caption" }
            RowLayout {
                spacing: 12
                PlainButton { text: "Copy" }
                PlainButton { text: "Back up now" }
                LinkButton { text: "Use my Dogecoin address" }
                LinkButton { text: "Check for updates"; enabled: false }
            }
        }

        Divider { Layout.fillWidth: true }

        StyledText { text: "Fields and choices"; textStyle: "title3"; font.weight: Font.Bold }
        GridLayout {
            Layout.fillWidth: true
            columns: 3
            columnSpacing: 14
            rowSpacing: 12
            InputField { Layout.preferredWidth: 200; placeholderText: "Server" }
            InputField { Layout.preferredWidth: 200; text: "https://bridge.example.org/" }
            InputField { Layout.preferredWidth: 200; placeholderText: "Key"; secure: true; monospaced: true; text: "secret" }
            InputField { Layout.preferredWidth: 200; monospaced: true; text: "Q2xJk"; Component.onCompleted: forceActiveFocus() }
            InputField { Layout.preferredWidth: 200; placeholderText: "Disabled"; enabled: false }
            Item { }
            ColumnLayout {
                spacing: 2
                StyledText { text: "Send on"; textStyle: "subheadline"; font.weight: Font.Medium }
                RadioOption { text: "Orvanta \u00b7 final in seconds"; checked: true }
                RadioOption { text: "Dogecoin \u00b7 a block about every minute" }
            }
            ColumnLayout {
                spacing: 2
                CheckOption { text: "I've saved this key somewhere safe" }
                CheckOption { text: "Checked"; checked: true }
                CheckOption { text: "Disabled"; enabled: false }
            }
        }

        Divider { Layout.fillWidth: true }

        StyledText { text: "Cards"; textStyle: "title3"; font.weight: Font.Bold }
        RowLayout {
            spacing: 12
            Card {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                fill: Theme.withAlpha(Theme.cream, 0.35)
                stripe: Theme.gold
                stripeWidth: 4
                padding: 14
                ColumnLayout {
                    spacing: 8
                    StyledText { text: "Moving 5 DOGE to Orvanta"; textStyle: "headline" }
                    StyledText { Layout.fillWidth: true; text: "3 of 20 confirmations. About 17 minutes left, then 4.99 DOGE arrives."; textStyle: "callout"; color: Theme.slate }
                    StyledText { Layout.fillWidth: true; text: "Dogecoin hasn't found a block for 4 minutes."; textStyle: "callout"; color: Theme.amber }
                }
            }
            Card {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                fill: Theme.withAlpha(Theme.amber, 0.18)
                padding: 10
                RowLayout {
                    StyledText { Layout.fillWidth: true; text: "Your wallet key isn't backed up. If this computer is lost or reset, your DOGE goes with it."; textStyle: "callout"; font.weight: Font.DemiBold }
                    PlainButton { text: "Back up now" }
                }
            }
        }

        StyledText { text: "Symbols"; textStyle: "title3"; font.weight: Font.Bold }
        Flow {
            Layout.fillWidth: true
            spacing: 14
            Repeater {
                model: Object.keys(Theme.symbols)
                SymbolLabel {
                    required property string modelData
                    symbol: modelData
                    text: modelData
                    textStyle: "callout"
                    color: Theme.slate
                }
            }
        }

        RowLayout {
            spacing: 14
            Repeater {
                model: ["ink", "slate", "red", "amber", "gold", "cream", "teal", "tealInk", "tealWash"]
                ColumnLayout {
                    required property string modelData
                    spacing: 2
                    Rectangle {
                        implicitWidth: 64
                        implicitHeight: 28
                        radius: 5
                        color: Theme[modelData]
                        border.color: Theme.separator
                    }
                    StyledText { text: modelData; textStyle: "caption"; color: Theme.slate }
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
