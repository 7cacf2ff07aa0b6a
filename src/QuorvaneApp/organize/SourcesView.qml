import QtQuick
import Quorvane.App

// The library by the application a capture came from.
ChipBrowser {
    grouping: ChipOptionsModel.BySource
}
