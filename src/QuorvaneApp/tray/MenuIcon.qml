import QtQuick
import Quorvane.UI

// A row's symbol in the popover's accent colour.
SymbolIcon {
    width: 18
    size: 12
    color: MenuTheme.accent
}
