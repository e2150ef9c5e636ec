import QtQuick
import QtQuick.Layouts
import Orvanta

// The heading of a view's part or of a sheet: bold, in the title2 style ("Send DOGE", "Recent
// activity", a sheet's title) or, at `level` 3, the smaller title3 ("Your deposits"). It takes
// the full width of a layout. Assistive technology meets it as a heading.
StyledText {
    // 2 or 3.
    property int level: 2

    Layout.fillWidth: true
    textStyle: level === 3 ? "title3" : "title2"
    font.weight: Font.Bold
    Accessible.role: Accessible.Heading
}
