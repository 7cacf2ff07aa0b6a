import QtQuick
import QtQuick.Layouts
import Quorvane.UI

// A caption under a settings row.
Text {
    Layout.fillWidth: true
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font: Typography.compactCaption()
    color: Theme.textSecondary
}
