import QtQuick
import Orvanta

// One symbol of the window's table (Theme.symbols), named as the views name it
// ("checkmark.circle.fill"), drawn as a glyph of the symbol font. `size` is in pixels.
Text {
    property string name
    property real size: 16

    text: Theme.symbol(name)
    color: Theme.text
    font.family: Theme.symbolFamily
    font.pixelSize: size
    textFormat: Text.PlainText
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter

    Accessible.ignored: true
}
