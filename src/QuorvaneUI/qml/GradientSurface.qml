import QtQuick
import Quorvane.UI

// A rounded rectangle filled with one of the theme's linear gradients, from the top-leading
// to the bottom-trailing corner. `stops` is a list of {color, position} (Theme.gradients.forest).
RoundedGradient {
    stops: Theme.gradients.forest
    radius: Theme.metrics.cardCornerRadius
}
