import QtQuick

// Shows a sheet for a value of the model (the payment under review, the backup prompt) while that
// value is set: each value with a new `id` gets a sheet of its own, made from `sheet` with the
// value as its property `valueProperty`. Clearing the value closes the sheet; the person closing
// the sheet (Escape) emits `dismissed`, on which the owner clears the value.
Item {
    id: slot

    // The model's value: null or undefined for none.
    property var value
    property Component sheet
    property string valueProperty: "value"
    // The sheet on show, or null.
    property QtObject current: null
    property string currentId: ""

    signal dismissed()

    function present() {
        const id = value !== undefined && value !== null ? String(value.id) : ""
        if (id === currentId)
            return
        const old = current
        current = null
        currentId = id
        if (old !== null) {
            if (old.opened || old.visible)
                old.close()
            else
                old.destroy()
        }
        if (id === "")
            return
        const props = {}
        props[valueProperty] = value
        const made = sheet.createObject(slot, props)
        made.closed.connect(function () {
            // (A sheet that closes as the slot goes has nothing left to tell.)
            if (slot)
                slot.sheetClosed(made, id)
        })
        current = made
        made.open()
    }

    function sheetClosed(closedSheet, id) {
        closedSheet.destroy()
        // Closed by the person while its value is still the model's: that clears the value.
        if (current === closedSheet) {
            current = null
            currentId = ""
            if (id !== "" && value !== undefined && value !== null && String(value.id) === id)
                slot.dismissed()
        }
    }

    onValueChanged: present()
    Component.onCompleted: present()
}
