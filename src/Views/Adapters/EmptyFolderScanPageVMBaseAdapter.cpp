/*
 * Fills a row model from the empty-folder view model and turns its property changes into Qt
 * signals.
 */
#include "Views/Adapters/EmptyFolderScanPageVMBaseAdapter.h"

namespace Velmora::Views {

EmptyFolderScanPageVMBaseAdapter::EmptyFolderScanPageVMBaseAdapter(std::shared_ptr<Shared::EmptyFolderScanPageVMBase> vm,
                                                                   QObject* parent)
    : VMBaseAdapter(vm, false, parent), vm_(std::move(vm)), rows_(new EmptyFolderRowListModel(this)) {
    // The list may already exist, and no event will announce it, so it is taken over here.
    rows_->SetCollection(vm_->FolderContentModels());
    using P = Shared::EmptyFolderScanPageVMBase::Property;
    Map(P::FolderContentModels, [this] {
        // The rows are replaced before the signal, so its receivers already see the new content.
        rows_->SetCollection(vm_->FolderContentModels());
        emit folderContentModelsChanged();
    });
    Map(P::TotalEmptyFoldersCount, [this] { emit totalEmptyFoldersCountChanged(); });
    Observe(vm_);
}

EmptyFolderScanPageVMBaseAdapter::~EmptyFolderScanPageVMBaseAdapter() = default;

QString EmptyFolderScanPageVMBaseAdapter::totalEmptyFoldersCount() const {
    return QString::fromStdString(vm_->TotalEmptyFoldersCount().value_or(""));
}

} // namespace Velmora::Views
