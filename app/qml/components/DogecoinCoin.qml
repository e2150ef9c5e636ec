import QtQuick

// The gold Dogecoin coin, drawn from its vector artwork at the size it is given. Assistive
// technology meets it as the image "Dogecoin coin"; where it stands for the application (the
// sidebar's header, onboarding, About), the place names it after the application.
//
// The artwork is drawn once it is shown, at the coin's size: a place that lays the coin out gives
// it that size as `size`, so that it is not drawn first at another.
Item {
    id: coin

    property real size: 34

    implicitWidth: size
    implicitHeight: size

    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("Dogecoin coin")

    Image {
        anchors.fill: parent
        source: coin.visible ? Qt.resolvedUrl("../images/DogecoinCoin.svg") : ""
        sourceSize.width: Math.max(1, Math.ceil(coin.width * Screen.devicePixelRatio))
        sourceSize.height: Math.max(1, Math.ceil(coin.height * Screen.devicePixelRatio))
        fillMode: Image.PreserveAspectFit
        smooth: true
        Accessible.ignored: true
    }
}
