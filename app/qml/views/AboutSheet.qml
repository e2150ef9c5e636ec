import QtQuick
import QtQuick.Layouts
import Orvanta

// The application's name and version, over the window (Help, About).
Sheet {
    id: about

    objectName: "aboutSheet"
    title: qsTr("About Orvanta Wallet")
    width: 340
    defaultButton: okButton

    ColumnLayout {
        spacing: Theme.spaceL

        DogecoinCoin {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.blockGapXXL
            size: 64
            // The name under it says it once.
            Accessible.ignored: true
        }
        StyledText {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Orvanta Wallet")
            textStyle: "title2"
            font.weight: Font.Bold
        }
        StyledText {
            Layout.alignment: Qt.AlignHCenter
            visible: Qt.application.version !== ""
            text: qsTr("Version %1").arg(Qt.application.version)
            color: Theme.slate
        }
        ProminentButton {
            id: okButton
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.paddingS
            Layout.bottomMargin: Theme.blockGapL
            text: qsTr("OK")
            onClicked: about.close()
        }
    }
}
