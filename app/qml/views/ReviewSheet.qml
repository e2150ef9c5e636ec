pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvanta

// The last step before a payment is signed: every output of the planned transaction with what it
// is for, the network fee and what leaves the wallet, what happens next for a move or a
// withdrawal, and the button that has the device password sign it. The sheet then shows the sent
// transaction or the error, and stays open until it is closed. Escape cancels, also while
// signing; Return signs (and, once sent, closes).
//
// The shell opens it for the model's payment under review and clears that payment when the sheet
// closes.
Sheet {
    id: sheet
    objectName: "reviewSheet"

    required property AppModel model
    // The payment shown; the sheet never changes it.
    required property pendingPayment payment

    // A confirmation started here is running.
    property bool signing: false
    // The id of the sent transaction, or "" before.
    property string sentTxid: ""
    // The text of the last failure, or "" without one.
    property string error: ""

    readonly property bool sent: sentTxid !== ""
    // (Not a conditional expression: Qt 6.4's linter checks the kind's name only outside one.)
    readonly property bool orvanta: Boolean(payment) && payment.network === Kinds.Network.Orvanta
    readonly property string walletAddress: model.address ?? ""
    readonly property var outputs: payment ? payment.plan.outputs : []
    readonly property string explanation: payment ? ReviewTexts.explanation(payment, model.info)
                                                   : ""

    width: 520
    defaultButton: sent ? doneButton : signButton

    // Also the sheet's accessible name.
    title: payment ? payment.title : ""

    // A new payment starts over: reviewing, without an error.
    property string shownId: payment ? payment.id : ""
    onShownIdChanged: {
        signing = false
        sentTxid = ""
        error = ""
    }

    // Cancel and the sign button go once sent: keyboard focus in the sheet goes to "Done", so that
    // Return closes, also when focus comes back to the sheet only later (from the password
    // prompt, still fading out as the payment was sent). Qt Quick would give it back to the
    // hidden sign button, which takes Return and does nothing.
    function focusDone() {
        if (sent && sheet.activeFocus && !doneButton.activeFocus)
            KeyboardFocus.give(doneButton)
    }
    onSentChanged: focusDone()
    onActiveFocusChanged: focusDone()

    function sign() {
        if (!signButton.enabled || sent)
            return
        const model = sheet.model
        const payment = sheet.payment
        sheet.signing = true
        sheet.error = ""
        model.confirm(payment).then(function (outcome) {
            // A sheet closed meanwhile shows nothing of the outcome.
            if (!sheet || sheet.shownId !== payment.id)
                return
            if (outcome.ok)
                sheet.sentTxid = String(outcome.value)
            else
                sheet.error = outcome.message
            sheet.signing = false
        })
    }

    Item {
        implicitWidth: body.implicitWidth + 48
        implicitHeight: body.implicitHeight + 48

        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: Theme.dialogPadding
            spacing: Theme.blockGapM

            // The network's mark, the title and what the password signs.
            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spaceL

                Symbol {
                    visible: sheet.orvanta
                    Layout.preferredWidth: 30
                    name: "bolt.circle.fill"
                    size: 37
                    color: Theme.teal
                }
                DogecoinCoin {
                    visible: !sheet.orvanta
                    size: 30
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0

                    SectionHeading {
                        text: sheet.payment ? sheet.payment.title : ""
                    }
                    StyledText {
                        Layout.fillWidth: true
                        text: qsTr("Check every line. Your device password signs exactly this.")
                        color: Theme.slate
                    }
                }
            }

            // The lines: each output, the fee and the total.
            Card {
                Layout.fillWidth: true
                Accessible.name: qsTr("Payment details")
                fill: sheet.orvanta ? Theme.tealWash : Theme.cream
                topPadding: 0
                bottomPadding: 0
                leftPadding: Theme.paddingXL
                rightPadding: Theme.paddingXL

                ColumnLayout {
                    spacing: 0

                    Repeater {
                        model: sheet.outputs

                        ColumnLayout {
                            id: outputRow

                            required property plannedOutput modelData
                            required property int index
                            readonly property string detail: ReviewTexts.outputDetail(modelData)

                            Layout.fillWidth: true
                            spacing: 0

                            RowLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: Theme.paddingM
                                Layout.bottomMargin: Theme.paddingM
                                spacing: Theme.spaceXL

                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignTop
                                    spacing: Theme.spaceXXS

                                    StyledText {
                                        Layout.fillWidth: true
                                        text: ReviewTexts.outputLabel(outputRow.modelData,
                                                                      sheet.payment,
                                                                      sheet.walletAddress)
                                        font.weight: Theme.medium
                                    }
                                    SelectableText {
                                        Layout.fillWidth: true
                                        visible: outputRow.detail !== ""
                                        text: outputRow.detail
                                        textStyle: "callout"
                                        monospaced: true
                                        color: Theme.slate
                                        wrapMode: TextEdit.WrapAnywhere
                                    }
                                }
                                StyledText {
                                    Layout.alignment: Qt.AlignTop
                                    visible: ReviewTexts.showsValue(outputRow.modelData)
                                    text: ReviewTexts.amount(outputRow.modelData.value)
                                    monospaced: true
                                    wrapMode: Text.NoWrap
                                }
                            }
                            Divider { Layout.fillWidth: true }
                        }
                    }

                    AmountRow {
                        label: qsTr("Network fee")
                        amount: sheet.payment ? ReviewTexts.amount(sheet.payment.plan.fee) : ""
                    }
                    Divider { Layout.fillWidth: true }
                    AmountRow {
                        label: qsTr("Leaves your wallet")
                        amount: sheet.payment ? ReviewTexts.leavesWallet(sheet.payment,
                                                                         sheet.walletAddress)
                                              : ""
                        bold: true
                    }
                }
            }

            StyledText {
                Layout.fillWidth: true
                visible: sheet.explanation !== ""
                text: sheet.explanation
                textStyle: "callout"
                color: Theme.slate
            }

            SymbolLabel {
                Layout.fillWidth: true
                visible: sheet.sent
                symbol: "checkmark.circle.fill"
                text: ReviewTexts.sent(sheet.sentTxid)
                color: Theme.tealInk
                selectable: true
                announced: true
            }

            SymbolLabel {
                Layout.fillWidth: true
                visible: sheet.error !== ""
                symbol: "exclamationmark.triangle.fill"
                text: sheet.error
                color: Theme.red
                announced: true
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spaceM

                Item { Layout.fillWidth: true }
                BorderedButton {
                    visible: !sheet.sent
                    text: qsTr("Cancel")
                    onClicked: sheet.close()
                }
                ProminentButton {
                    id: signButton
                    visible: !sheet.sent
                    symbol: "touchid"
                    text: sheet.signing ? qsTr("Signing\u2026") : qsTr("Sign with device password")
                    enabled: !sheet.signing
                    onClicked: sheet.sign()
                }
                ProminentButton {
                    id: doneButton
                    visible: sheet.sent
                    text: qsTr("Done")
                    onClicked: sheet.close()
                }
            }
        }
    }

    // One amount row: the label, and the amount at the trailing edge.
    component AmountRow: RowLayout {
        id: amountRow

        property string label
        property string amount
        property bool bold: false

        Layout.fillWidth: true
        Layout.topMargin: Theme.paddingM
        Layout.bottomMargin: Theme.paddingM
        spacing: Theme.spaceXL

        StyledText {
            Layout.fillWidth: true
            text: amountRow.label
            font.weight: amountRow.bold ? Font.Bold : Font.Normal
        }
        StyledText {
            text: amountRow.amount
            monospaced: true
            wrapMode: Text.NoWrap
            font.weight: amountRow.bold ? Font.Bold : Font.Normal
        }
    }
}
