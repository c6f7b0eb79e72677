/*
 * Ties the empty-folder page to the view model it creates and passes dropped folders on to it. A
 * drop is reduced to paths, opened asynchronously and handed over folder by folder.
 */
#include "Views/Pages/EmptyFolderScanPage.h"

#include "Platform/Storage/StorageFolder.h"
#include "Views/Navigation/Guarded.h"
#include "Views/Pages/DroppedFolders.h"

namespace Velmora::Views {

EmptyFolderScanPage::EmptyFolderScanPage()
    : viewModel_(VM::Create()), adapter_(new EmptyFolderScanPageVMBaseAdapter(viewModel_, this)) {}

EmptyFolderScanPage::~EmptyFolderScanPage() = default;

void EmptyFolderScanPage::OnDataContextChanged() { EmptyFolderScanPage_DataContextChanged(viewModel_); }

void EmptyFolderScanPage::EmptyFolderScanPage_DataContextChanged(const std::shared_ptr<Platform::ObservableObject>&) {}

Platform::FireAndForget EmptyFolderScanPage::folders_grid_Drop(std::vector<std::string> paths) {
    // A copy of the shared pointer keeps the view model alive if the page goes away during the
    // wait; nothing after the co_await touches the page.
    auto vm = viewModel_;
    auto folders = co_await OpenDroppedFolders(std::move(paths));
    for (auto& folder : folders) vm->ProcessFolder(folder);
}

void EmptyFolderScanPage::dropFolders(const QVariantList& items) {
    Guarded([&] { folders_grid_Drop(DroppedPaths(items)); });
}

} // namespace Velmora::Views
