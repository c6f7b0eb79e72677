/*
 * Drives the navigation pane: a chosen entry is recorded, checked against results that would be
 * lost, and then shown in the content frame by its registered page name. selectedIndex_ is what
 * the pane highlights and lastSelectedItem_ is what was last navigated to; they differ while a
 * choice is pending, and a declined warning brings them together again. Scan-state messages enable
 * or disable the pane, and closing the first-run tip sends a message on to the scan page. The
 * content frame has to be set before the first navigation reaches it.
 */
#include "Views/Pages/MainPage.h"

#include "Interfaces/IMessageDialogService.h"
#include "Platform/Launcher.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Services/AllFileTypeScanService.h"
#include "Services/ArchiveScanComponentService.h"
#include "Services/AudioScanComponentService.h"
#include "Services/CustomTypeScanComponentService.h"
#include "Services/DocScanComponentService.h"
#include "Services/ImageScanComponentService.h"
#include "Services/UserLibraryScanComponentService.h"
#include "Services/VideoScanComponentService.h"
#include "Shared/Constants.h"
#include "Shared/CoreAppSettings.h"
#include "Tamsel/CoreWebService.h"
#include "ViewModels/EmptyFolderScanPageVM.h"
#include "ViewModels/ScanDuplicatesPageVM.h"
#include "Views/Navigation/Guarded.h"
#include "Views/Pages/EmptyFolderScanPage.h"
#include "Views/Pages/ScanDuplicatesPage.h"

#include <functional>
#include <stdexcept>

namespace Velmora::Views {

using Platform::Log;
using Shared::AppMessenger;

namespace {

// Forwards the messenger's records to the page; the messenger holds it weakly, so it stops
// when the page drops it.
class MainPageRecipient : public Platform::IRecipient<AppMessenger> {
public:
    explicit MainPageRecipient(MainPage* page) : page_(page) {}
    // The guarded pointer is null once the page is destroyed, so a late message is dropped.
    void Receive(const AppMessenger& message) override {
        if (page_) page_->Receive(message);
    }

private:
    QPointer<MainPage> page_;
};

// Page is the name under which RegisterPages registered the type. An empty Component means that
// the page is opened without a parameter.
struct MenuEntry {
    int Index;
    const char* Page;
    std::function<std::shared_ptr<Interfaces::IScanComponentService>()> Component;
    const char* LogLine;
};

// Returns the interface pointer, not a pointer to T: the scan page unpacks its parameter with
// std::any_cast, which matches the exact type only.
template <typename T>
std::shared_ptr<Interfaces::IScanComponentService> New() {
    return std::make_shared<T>();
}

// Built on the first call and then shared. Indexes 0 to 11 have to agree with MenuItemCount, and a
// new entry needs both changed.
const std::vector<MenuEntry>& Menu() {
    static const std::vector<MenuEntry> menu = {
        {0, "ScanDuplicatesPage", New<Services::ImageScanComponentService>, "Image scan option selected"},
        {1, "ScanDuplicatesPage", New<Services::AudioScanComponentService>, "Audio scan option selected"},
        {2, "ScanDuplicatesPage", New<Services::VideoScanComponentService>, "Video scan option selected"},
        {3, "ScanDuplicatesPage", New<Services::DocScanComponentService>, "Doc scan option selected"},
        {4, "ScanDuplicatesPage", New<Services::ArchiveScanComponentService>, "Archive scan option selected"},
        {5, "ScanDuplicatesPage", New<Services::AllFileTypeScanService>, "All types scan option selected"},
        {6, "ScanDuplicatesPage", New<Services::CustomTypeScanComponentService>, "Custom files scan option selected"},
        {7, "ScanDuplicatesPage", New<Services::UserLibraryScanComponentService>, "User library scan option selected"},
        {8, "EmptyFolderScanPage", nullptr, "Empty folder scan option selected"},
        {9, "SupportPage", nullptr, "Support option selected"},
        {10, "AboutPage", nullptr, "About option selected"},
        {11, "MorePage", nullptr, "More option selected"},
        {MainPage::SettingsIndex, "SettingsPage", nullptr, "Settings option selected"},
    };
    return menu;
}

} // namespace

MainPage::MainPage() {
    Log::Information("MainPageLoaded");
    // The page has to keep this pointer: with the messenger's weak hold alone, the recipient would
    // be gone when the constructor returns.
    recipient_ = std::make_shared<MainPageRecipient>(this);
    Platform::WeakReferenceMessenger::Default().Register<AppMessenger>(recipient_);
}

MainPage::~MainPage() = default;

void MainPage::OnNavigatedTo(const std::any& parameter) {
    Page::OnNavigatedTo(parameter);
    // A first page, so the pane is never blank and the first-run guide starts.
    if (selectedIndex_ < 0) selectItem(0);
}

void MainPage::setContentFrame(Frame* frame) {
    if (contentFrame_ == frame) return;
    contentFrame_ = frame;
    emit contentFrameChanged();
}

void MainPage::Receive(const AppMessenger& message) {
    // Only a scan-state record moves the pane: a tip or menu request carries false too, and
    // taking it as a scan's end would let the user leave a page while its scan still runs.
    if (message.ShowAddFolderTip || message.RaisedMessageType != AppMessenger::MessageType::ScanInProgress) return;
    // ScanInProgress true gives enabled false; repeated messages with the same state emit nothing.
    const bool enabled = !message.ScanInProgress;
    if (navigationEnabled_ == enabled) return;
    navigationEnabled_ = enabled;
    emit navigationEnabledChanged();
}

Platform::FireAndForget MainPage::MasterNavigationView_SelectionChanged(int selectedIndex) {
    // The page may be destroyed while the warning dialog is open, so self is tested before any
    // member is used again.
    QPointer<MainPage> self(this);
    // Opens the tip again on each selection until the guide is marked as shown, which happens when
    // the scan page's own tip is closed.
    SetTipOpen(!Shared::CoreAppSettings::IsGuideShown());
    // Compares the member, so selectedIndex_ has to be set before this is called, as selectItem
    // does. Choosing the shown entry again keeps its page and results.
    if (selectedIndex_ == lastSelectedItem_) co_return;

    const bool confirmed = co_await ConfirmNavigationAsync();
    if (!self) co_return;
    // With 2 shown and 5 chosen, a refusal sets selectedIndex_ back to 2, and the nested call
    // finds 2 equal to lastSelectedItem_ and returns. Before the first navigation there is no
    // entry to go back to, so a refusal does not stop it.
    if (!confirmed && lastSelectedItem_ != -1) {
        // Back to the shown page's entry; that selection change ends at the check above.
        SetSelectedIndex(lastSelectedItem_);
        MasterNavigationView_SelectionChanged(lastSelectedItem_);
        co_return;
    }

    // 11 and 99 pass unchanged, while 12 or -5 becomes -1, which matches no menu entry and so
    // opens nothing.
    const int index = selectedIndex == SettingsIndex || (selectedIndex >= 0 && selectedIndex < MenuItemCount)
                          ? selectedIndex
                          : -1;
    lastSelectedItem_ = selectedIndex;
    co_await NavigateToSelectedPage(index);
}

Platform::Task<void> MainPage::NavigateToSelectedPage(int selectedMenuIndex) {
    for (const auto& entry : Menu()) {
        if (entry.Index != selectedMenuIndex) continue;
        // Reached for a known entry only; an unknown index ends the loop without needing a frame.
        if (!contentFrame_) throw std::logic_error("The main page has no content frame.");
        // The navigation's own result is not looked at: a failed page has been raised.
        if (entry.Component) {
            // A new component for each visit, so no scan state is carried over from an earlier
            // page. The page receives it as the parameter of OnNavigatedTo.
            const std::any component = entry.Component();
            contentFrame_->Navigate(entry.Page, component);
        } else {
            contentFrame_->Navigate(entry.Page);
        }
        Log::Information(entry.LogLine);
        break;
    }
    co_return;
}

Platform::Task<bool> MainPage::ConfirmNavigationAsync() {
    if (!HasScanResultsToLose()) co_return true;
    auto dialogs = Platform::Ioc::Default().GetRequiredService<Interfaces::IMessageDialogService>();
    const auto answer = co_await dialogs->ShowNavigationWarningDialog();
    co_return answer == Platform::ContentDialogResult::Primary;
}

bool MainPage::HasScanResultsToLose() const {
    // Without a frame or a current page the pointer is null, both casts give null, and the answer
    // is that nothing would be lost.
    const Page* page = contentFrame_ ? contentFrame_->currentPage() : nullptr;
    if (const auto* scan = dynamic_cast<const ScanDuplicatesPage*>(page))
        return scan->ViewModel() && HoldsScanResults(*scan->ViewModel());
    if (const auto* empty = dynamic_cast<const EmptyFolderScanPage*>(page))
        return empty->ViewModel() && HoldsScanResults(*empty->ViewModel());
    return false;
}

bool MainPage::HoldsScanResults(const ViewModels::ScanDuplicatesPageVM& vm) {
    // Header rows count as rows.
    if (const auto& rows = vm.FileContentModels(); rows && rows->Count() > 0) return true;
    // Chosen folders count even when no scan has produced rows; a null list counts as empty.
    const auto& folders = vm.FolderList();
    return folders && folders->Count() > 0;
}

bool MainPage::HoldsScanResults(const ViewModels::EmptyFolderScanPageVM& vm) { return vm.HasResultsToLose(); }

Platform::FireAndForget MainPage::ToggleThemeTeachingTip1_Closed() {
    const std::string link = Shared::Constants::JQ_TUTORIAL_LINK();
    // Without a configured address the guide is skipped; the scan page's tip still follows,
    // so the guide can finish and this tip stops returning.
    if (Platform::Launcher::IsAbsoluteUri(link)) {
        // A failed launch is logged and not passed on, because the message below still has to be
        // sent for the guide to go on.
        try {
            co_await Tamsel::CoreWebService::LaunchUrlFromBrowser(link);
        } catch (const std::exception& e) {
            Log::Error(Log::Escaped(e.what()));
        }
    } else {
        Log::Information("No tutorial address is configured; the guide is not opened");
    }
    Platform::WeakReferenceMessenger::Default().Send(AppMessenger(AppMessenger::MessageType::AddFolderTeachingTip, true));
}

void MainPage::selectItem(int index) {
    Guarded([&] {
        // Set first, because the handler reads the member to tell whether the selection moved.
        SetSelectedIndex(index);
        MasterNavigationView_SelectionChanged(index);
    });
}

void MainPage::tipClosed() {
    Guarded([&] {
        // Without this, tipOpen_ would stay true and a later request to open the tip would be
        // ignored as no change.
        SetTipOpen(false);
        ToggleThemeTeachingTip1_Closed();
    });
}

void MainPage::SetSelectedIndex(int value) {
    if (selectedIndex_ == value) return;
    selectedIndex_ = value;
    emit selectedIndexChanged();
}

void MainPage::SetTipOpen(bool value) {
    if (tipOpen_ == value) return;
    tipOpen_ = value;
    emit tipOpenChanged();
}

} // namespace Velmora::Views
