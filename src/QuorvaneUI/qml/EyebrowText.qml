import QtQuick
import Quorvane.UI

// Small upper-case label above a section.
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    textFormat: Text.PlainText
    font: Typography.eyebrowStyle()
    color: Theme.textSecondary
}
