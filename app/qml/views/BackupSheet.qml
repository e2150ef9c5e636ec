import QtQuick
import Orvanta

// Stands in for the backup sheet until it is built.
Sheet {
    required property QtObject model
    required property var prompt
}
