#pragma once
// moc cannot parse the standard library headers these bring in.
#ifndef Q_MOC_RUN
#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/Task.h"
#include "Platform/Mvvm/Messenger.h"
#include "Shared/AppMessenger.h"
#endif
#include "Views/Navigation/Frame.h"
#include "Views/Navigation/Page.h"

#include <QPointer>

#include <memory>

namespace Velmora::ViewModels {
class ScanDuplicatesPageVM;
class EmptyFolderScanPageVM;
} // namespace Velmora::ViewModels

namespace Velmora::Views {

// The shell: a navigation pane whose entries fill the content frame with a scan page (a new
// page and a new scan component each time), the empty-folder page, the information pages or
// the settings page. It asks before leaving a page that holds results or chosen folders,
// disables the pane while a long operation runs, and shows the first-run tip.
// Entry indexes: 0-11 the menu entries in their order, 99 the settings entry, -1 none.
class MainPage : public Velmora::Views::Page {
    Q_OBJECT
    QML_NAMED_ELEMENT(MainPageLogic)
    QML_UNCREATABLE("Pages are created by a Frame.")
    // The entry the pane shows as selected.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool navigationEnabled READ navigationEnabled NOTIFY navigationEnabledChanged)
    // Whether the first-run tip (ToggleThemeTeachingTip1) is open.
    Q_PROPERTY(bool tipOpen READ tipOpen NOTIFY tipOpenChanged)
    // MasterPageContentFrame; the markup hands it over when it is made.
    Q_PROPERTY(Velmora::Views::Frame* contentFrame READ contentFrame WRITE setContentFrame NOTIFY contentFrameChanged)

public:
    static constexpr int SettingsIndex = 99;
    static constexpr int MenuItemCount = 12;

    MainPage();
    ~MainPage() override;

    // The first entry is selected when the page arrives.
    void OnNavigatedTo(const std::any& parameter) override;

    // Enables the pane unless the message says a long operation is running.
    void Receive(const Shared::AppMessenger& message);
    // The pane's selection moved to selectedIndex (the user's choice, or the page setting it
    // back after a declined warning).
    Platform::FireAndForget MasterNavigationView_SelectionChanged(int selectedIndex);
    // Shows the entry's page in the content frame and logs the entry; an unknown index does
    // nothing.
    Platform::Task<void> NavigateToSelectedPage(int selectedMenuIndex);
    // True when nothing would be lost, or the user accepted the warning.
    Platform::Task<bool> ConfirmNavigationAsync();
    bool HasScanResultsToLose() const;
    // Opens the guide (when its address is configured) and asks the scan page for its tip.
    Platform::FireAndForget ToggleThemeTeachingTip1_Closed();

    // Results or chosen folders that leaving would drop.
    static bool HoldsScanResults(const ViewModels::ScanDuplicatesPageVM& vm);
    static bool HoldsScanResults(const ViewModels::EmptyFolderScanPageVM& vm);

    int selectedIndex() const { return selectedIndex_; }
    bool navigationEnabled() const { return navigationEnabled_; }
    bool tipOpen() const { return tipOpen_; }
    Frame* contentFrame() const { return contentFrame_; }
    void setContentFrame(Frame* frame);
    // The menu entry (or settings entry) last navigated to; -1 before the first navigation.
    int LastSelectedItem() const { return lastSelectedItem_; }

    // The user chose an entry of the pane.
    Q_INVOKABLE void selectItem(int index);
    // The first-run tip was closed.
    Q_INVOKABLE void tipClosed();

signals:
    void selectedIndexChanged();
    void navigationEnabledChanged();
    void tipOpenChanged();
    void contentFrameChanged();

private:
    void SetSelectedIndex(int value);
    void SetTipOpen(bool value);

    std::shared_ptr<Platform::IRecipient<Shared::AppMessenger>> recipient_;
    QPointer<Frame> contentFrame_;
    int lastSelectedItem_ = -1;
    int selectedIndex_ = -1;
    bool navigationEnabled_ = true;
    bool tipOpen_ = false;
};

} // namespace Velmora::Views
