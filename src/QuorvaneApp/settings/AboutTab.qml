import QtQuick
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// The mark, the name, the tagline, the version and a note.
Item {
    id: root
    objectName: "aboutTab"

    implicitHeight: column.implicitHeight + 56

    ColumnLayout {
        id: column
        x: 28
        y: 28
        width: parent.width - 56
        spacing: 10

        VornMark {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: BrandTexts.productName
            textFormat: Text.PlainText
            font: Typography.title()
            color: Theme.textPrimary
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: BrandTexts.tagline
            textFormat: Text.PlainText
            font: Typography.body()
            color: Theme.textSecondary
        }
        Text {
            objectName: "aboutVersion"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Version %1").arg(BrandTexts.version)
            textFormat: Text.PlainText
            font: Typography.compactCaption()
            color: Theme.textSecondary
        }
    }
}
