import QtQuick
import QtQuick.Window

// The gold Dogecoin coin, drawn from its vector artwork at the size it is given. Assistive
// technology meets it as the image "Dogecoin coin"; where it stands for the application (the
// sidebar's header, onboarding, About), the place names it after the application.
Item {
    implicitWidth: 34
    implicitHeight: 34

    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("Dogecoin coin")

    Image {
        anchors.fill: parent
        source: Qt.resolvedUrl("../images/DogecoinCoin.svg")
        sourceSize.width: Math.max(1, Math.ceil(width * Screen.devicePixelRatio))
        sourceSize.height: Math.max(1, Math.ceil(height * Screen.devicePixelRatio))
        fillMode: Image.PreserveAspectFit
        smooth: true
        Accessible.ignored: true
    }
}
