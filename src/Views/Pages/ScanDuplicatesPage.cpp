/*
 * Joins a duplicate-scan page to its view model, whose kind of scan depends on the component
 * passed in by the navigation. OnNavigatedTo stores the component and records its kind in the
 * settings; the data context handler then gives it to the view model, once. Until that has
 * happened, takenOver_ is false and check box changes leave the size total alone. Drops feed
 * folders to the view model, and messages from the main page become signals for the markup.
 */
#include "Views/Pages/ScanDuplicatesPage.h"

#include "Interfaces/IJQSettingsContextService.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/StorageFolder.h"
#include "Services/AllFileTypeScanService.h"
#include "Services/ArchiveScanComponentService.h"
#include "Services/AudioScanComponentService.h"
#include "Services/CustomTypeScanComponentService.h"
#include "Services/DocScanComponentService.h"
#include "Services/ImageScanComponentService.h"
#include "Services/UserLibraryScanComponentService.h"
#include "Services/VideoScanComponentService.h"
#include "Shared/CoreAppSettings.h"
#include "Views/Navigation/Guarded.h"
#include "Views/Pages/DroppedFolders.h"

#include <optional>
#include <stdexcept>

namespace Velmora::Views {

using DataModel::Model::SettingsModel;
using Platform::FireAndForget;
using Row = Models::FileContentModelToDisplay;

namespace {

template <typename Component>
bool Is(const Interfaces::IScanComponentService& component) {
    // Casting a pointer gives null on a mismatch, where casting a reference would throw.
    return dynamic_cast<const Component*>(&component) != nullptr;
}

// The settings row's kind for each component; every component of the program has one.
std::optional<SettingsModel::ScanType> ScanTypeOf(const Interfaces::IScanComponentService& component) {
    using T = SettingsModel::ScanType;
    // The first match wins, and dynamic_cast also accepts derived classes, so a component deriving
    // from another one listed here has to be tested before its base.
    if (Is<Services::ImageScanComponentService>(component)) return T::Image;
    if (Is<Services::AudioScanComponentService>(component)) return T::Audio;
    if (Is<Services::VideoScanComponentService>(component)) return T::Video;
    if (Is<Services::DocScanComponentService>(component)) return T::Doc;
    if (Is<Services::ArchiveScanComponentService>(component)) return T::Archive;
    if (Is<Services::CustomTypeScanComponentService>(component)) return T::Custom;
    if (Is<Services::UserLibraryScanComponentService>(component)) return T::LocalLibrary;
    if (Is<Services::AllFileTypeScanService>(component)) return T::All;
    return std::nullopt;
}

// The navigation entry's text of each kind.
const char* KindTextKey(SettingsModel::ScanType type) {
    using T = SettingsModel::ScanType;
    // Has no default, so that a compiler can warn when a new kind lacks a text; the empty text
    // below covers a value outside the enumeration.
    switch (type) {
    case T::Image: return "MenuImagesText";
    case T::Audio: return "MenuAudioText";
    case T::Video: return "MenuVideosText";
    case T::Doc: return "MenuDocumentsText";
    case T::Archive: return "MenuArchivesText";
    case T::Custom: return "MenuCustomTypesText";
    case T::LocalLibrary: return "MenuLibrariesText";
    case T::All: return "MenuAllTypesText";
    }
    return "";
}

// Gives null for a value of another type, an empty pointer or a header row, which is one whose
// DuplicateSetCount is not 0. The result points into the row that dataContext holds, so it must
// not be kept longer than that.
const Row* FileRowOf(const std::any& dataContext) {
    const auto* row = std::any_cast<std::shared_ptr<Row>>(&dataContext);
    // A header row has no check box.
    return row && *row && (*row)->DuplicateSetCount == 0 ? row->get() : nullptr;
}

} // namespace

// Forwards the messenger's records to the page; the messenger holds it weakly and it goes
// with the page, so a page that is gone receives nothing.
class ScanDuplicatesPage::Recipient : public Platform::IRecipient<Shared::AppMessenger> {
public:
    explicit Recipient(ScanDuplicatesPage* page) : page_(page) {}
    void Receive(const Shared::AppMessenger& message) override { page_->Receive(message); }

private:
    ScanDuplicatesPage* page_;
};

ScanDuplicatesPage::ScanDuplicatesPage()
    : viewModel_(VM::Create()), adapter_(new ScanDuplicatesPageVMBaseAdapter(viewModel_, this)),
      recipient_(std::make_shared<Recipient>(this)) {
    // Registered last, when the members that Receive may need are in place.
    Platform::WeakReferenceMessenger::Default().Register<Shared::AppMessenger>(recipient_);
}

ScanDuplicatesPage::~ScanDuplicatesPage() = default;

void ScanDuplicatesPage::OnNavigatedTo(const std::any& parameter) {
    // Matches only a shared pointer to the interface itself; one to a concrete component is
    // treated like a missing parameter, and the page is left without a component.
    const auto* component = std::any_cast<std::shared_ptr<Interfaces::IScanComponentService>>(&parameter);
    if (!component || !*component) return;
    _scanComponentService = *component;
    const auto type = ScanTypeOf(*_scanComponentService);
    // The component is already stored, so an unknown kind can still be scanned with; just the menu
    // text and the settings stay as they were.
    if (!type) return;
    kindTextKey_ = QString::fromLatin1(KindTextKey(*type));
    emit kindTextKeyChanged();
    auto settingsService = Platform::Ioc::Default().GetRequiredService<Interfaces::IJQSettingsContextService>();
    auto settings = settingsService->JQSettings();
    // This changes a local copy, so the kind takes effect only through UpdateSettings; the other
    // settings are written back as read.
    settings.ScanServiceType = *type;
    settingsService->UpdateSettings(settings);
}

void ScanDuplicatesPage::OnDataContextChanged() { ScanDuplicatesPage_DataContextChanged(viewModel_); }

void ScanDuplicatesPage::ScanDuplicatesPage_DataContextChanged(const std::shared_ptr<Platform::ObservableObject>& dataContext) {
    // The markup shows the page's own view model; another one would scan unseen.
    if (takenOver_ || !dataContext || dataContext != viewModel_) return;
    takenOver_ = true;
    // Needs OnNavigatedTo to have run, or the view model gets a null component. It is set before
    // the library check so that the check can see it.
    viewModel_->ScanComponentService = _scanComponentService;
    viewModel_->CheckIsUserLibraryScan();
}

// The two tests are independent, so one message can raise both signals.
void ScanDuplicatesPage::Receive(const Shared::AppMessenger& message) {
    if (message.ShowAddFolderTip) emit addFolderTipRequested();
    if (message.RaisedMessageType == Shared::AppMessenger::MessageType::CloseSelectionMenuFlyout) emit selectionMenuHideRequested();
}

FireAndForget ScanDuplicatesPage::folders_grid_Drop(std::vector<std::string> paths) {
    // Holds the view model through the waits below, since the page may be gone before the last
    // folder is processed.
    auto vm = viewModel_;
    auto folders = co_await OpenDroppedFolders(std::move(paths));
    // Awaited one at a time, so a folder starts only when the one before it is done and the name
    // order is kept.
    for (auto& folder : folders) co_await vm->ProcessFolder(folder);
}

void ScanDuplicatesPage::CheckBox_Checked(const std::any& dataContext) {
    const auto* row = FileRowOf(dataContext);
    if (!row || !takenOver_) return;
    viewModel_->SetTotalDuplicatesSize(viewModel_->TotalDuplicatesSize() + row->FileSize);
}

void ScanDuplicatesPage::CheckBox_Unchecked(const std::any& dataContext) {
    const auto* row = FileRowOf(dataContext);
    if (!row || !takenOver_) return;
    // The total is unsigned: it never wraps below nothing.
    const auto total = viewModel_->TotalDuplicatesSize();
    // With a total of 500, unchecking a file of 200 leaves 300; with a total of 100 it leaves 0.
    viewModel_->SetTotalDuplicatesSize(total > row->FileSize ? total - row->FileSize : 0);
}

FireAndForget ScanDuplicatesPage::ToggleThemeTeachingTip2_Closed() {
    // MainPage reads this flag on each selection, so setting it is what stops the first-run tip
    // from opening again.
    Shared::CoreAppSettings::SetIsGuideShown(true);
    co_return;
}

void ScanDuplicatesPage::dropFolders(const QVariantList& items) {
    Guarded([&] { folders_grid_Drop(DroppedPaths(items)); });
}

void ScanDuplicatesPage::fileCheckToggled(int row, bool checked) {
    Guarded([&] {
        auto item = adapter_->fileContentModels()->RowAt(row);
        // Ignoring a state the row already has keeps its size from being added or subtracted
        // twice. A row that is not found and a header row are ignored too.
        if (!item || item->DuplicateSetCount != 0 || item->FileChecked() == checked) return;
        item->SetFileChecked(checked);
        const std::any context = item;
        if (checked) CheckBox_Checked(context);
        else CheckBox_Unchecked(context);
    });
}

void ScanDuplicatesPage::addFolderTipClosed() {
    Guarded([&] { ToggleThemeTeachingTip2_Closed(); });
}

} // namespace Velmora::Views
