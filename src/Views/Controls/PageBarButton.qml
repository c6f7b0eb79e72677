import QtQuick
import QtQuick.Controls

// A command button of a page's bar: a bundled icon and, unless iconOnly, its label beside it.
// The tool tip repeats the label; it is also the accessible name, so icon-only buttons are named.
ToolButton {
    id: root
    property string iconName
    property bool iconOnly: false
    property string toolTipText: text
    // True while a menu this button opened is shown: the tip would cover its first entry.
    property bool menuShown: false

    icon.source: iconName.length > 0 ? "qrc:/Velmora/Icons/" + iconName + ".png" : ""
    icon.width: 20
    icon.height: 20
    display: iconOnly ? AbstractButton.IconOnly : AbstractButton.TextBesideIcon
    // An icon-only button is as wide as its icon and padding, not the style's wide bar
    // button, so the labels beside it keep their room in a narrow window.
    implicitWidth: iconOnly ? Math.max(40, icon.width + leftPadding + rightPadding)
                            : Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                       implicitContentWidth + leftPadding + rightPadding)
    ToolTip.text: toolTipText
    ToolTip.visible: hovered && !menuShown && toolTipText.length > 0
    ToolTip.delay: 600
    Accessible.name: toolTipText
    Accessible.onPressAction: if (enabled) clicked()
    // Also when a dialog this button opened gives the focus back, which the style does not show.
    FocusFrame {}
}
