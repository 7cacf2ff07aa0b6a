import QtQuick
import Quorvane.App

// The library by category.
ChipBrowser {
    grouping: ChipOptionsModel.ByCategory
}
