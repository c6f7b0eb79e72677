import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Views

// A scan page's progress bar and busy ring, shown as the view model says.
RowLayout {
    id: root
    property VMBaseAdapter vm

    // Also kept (empty when idle) while results show, and always as tall as the busy ring:
    // the list below then keeps its place when a Sort or a fill starts and ends, instead of
    // moving, which makes it destroy the delegates it parked for reuse.
    visible: vm.progressBarVisible || vm.isAnalyzing || vm.resultListVisible
    Layout.preferredHeight: 32
    Layout.maximumHeight: 32
    ProgressBar {
        objectName: "scanProgressBar"
        Layout.fillWidth: true
        from: 0
        to: 100
        value: root.vm.scanProgress
        visible: root.vm.progressBarVisible
        Accessible.name: Texts.text("ScanProgressText")
        // Qt Quick gives a progress bar no value interface: the value is told as text.
        Accessible.description: Texts.text("ScanProgressValueText").replace("{0}", Math.round(value))
    }
    BusyIndicator {
        objectName: "scanBusyIndicator"
        running: root.vm.isAnalyzing
        visible: running
        Accessible.name: Texts.text("ScanBusyText")
        Layout.preferredWidth: 32
        Layout.preferredHeight: 32
    }
}
