#pragma once
// moc cannot parse the standard library headers these bring in.
#ifndef Q_MOC_RUN
#include "Platform/Async/FireAndForget.h"
#include "ViewModels/EmptyFolderScanPageVM.h"
#endif
#include "Views/Adapters/EmptyFolderScanPageVMBaseAdapter.h"
// Page::frame() needs the whole Frame type.
#include "Views/Navigation/Frame.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <string>
#include <vector>

namespace Velmora::Views {

// The empty-folder page: everything but the drop of folders lives in its view model.
class EmptyFolderScanPage : public Page {
    Q_OBJECT
    QML_NAMED_ELEMENT(EmptyFolderScanPageLogic)
    QML_UNCREATABLE("Pages are created by a Frame.")

public:
    using VM = ViewModels::EmptyFolderScanPageVM;

    EmptyFolderScanPage();
    ~EmptyFolderScanPage() override;

    QObject* dataContext() const override { return adapter_; }

    // The view model taken from the data context; used by the drop handler.
    const std::shared_ptr<VM>& EmptyFolderScanPageVM() const { return emptyFolderScanPageVM_; }
    // The view model made with the page, its data context.
    const std::shared_ptr<VM>& ViewModel() const { return viewModel_; }

    void OnDataContextChanged() override;
    // Keeps a new data context that is this page's kind of view model; anything else is ignored.
    void EmptyFolderScanPage_DataContextChanged(const std::shared_ptr<Platform::ObservableObject>& dataContext);
    // Adds the dropped folders in FolderDrop::InNameOrder, one after another; files are ignored. Also
    // while a scan runs or results are shown.
    Platform::FireAndForget folders_grid_Drop(std::vector<std::string> paths);

    // From the markup.
    Q_INVOKABLE void dropFolders(const QVariantList& items);

private:
    std::shared_ptr<VM> emptyFolderScanPageVM_;
    std::shared_ptr<VM> viewModel_;
    EmptyFolderScanPageVMBaseAdapter* adapter_ = nullptr;
};

} // namespace Velmora::Views
