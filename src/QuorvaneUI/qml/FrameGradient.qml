import QtQuick
import Quorvane.UI
import QtQuick.Shapes

// The window backdrop's radial gradient: centred a little above the top-left corner
// (unit point 0.12, -0.1), radius 1400. Callers lay it over Theme.frameDeep.
Shape {
    id: root

    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillGradient: RadialGradient {
            centerX: 0.12 * root.width; centerY: -0.1 * root.height; centerRadius: 1400
            focalX: centerX; focalY: centerY; focalRadius: 0
            GradientStop { position: Theme.gradients.frame[0].position; color: Theme.gradients.frame[0].color }
            GradientStop { position: Theme.gradients.frame[1].position; color: Theme.gradients.frame[1].color }
            GradientStop { position: Theme.gradients.frame[2].position; color: Theme.gradients.frame[2].color }
        }
        startX: 0; startY: 0
        PathLine { x: root.width; y: 0 }
        PathLine { x: root.width; y: root.height }
        PathLine { x: 0; y: root.height }
        PathLine { x: 0; y: 0 }
    }
}
