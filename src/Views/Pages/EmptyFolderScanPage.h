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
class EmptyFolderScanPage : public Velmora::Views::Page {
    Q_OBJECT
    QML_NAMED_ELEMENT(EmptyFolderScanPageLogic)
    QML_UNCREATABLE("Pages are created by a Frame.")
    // The page's data context with its type, so QML tools check the bindings to it.
    Q_PROPERTY(Velmora::Views::EmptyFolderScanPageVMBaseAdapter* dataContext READ adapter NOTIFY dataContextChanged)

public:
    using VM = ViewModels::EmptyFolderScanPageVM;

    EmptyFolderScanPage();
    ~EmptyFolderScanPage() override;

    QObject* dataContext() const override { return adapter_; }
    EmptyFolderScanPageVMBaseAdapter* adapter() const { return adapter_; }

    // The view model made with the page, its data context; the drop handler adds to it.
    const std::shared_ptr<VM>& EmptyFolderScanPageVM() const { return viewModel_; }
    const std::shared_ptr<VM>& ViewModel() const { return viewModel_; }

    void OnDataContextChanged() override;
    // The data context is always the page's own view model, which it holds from the start:
    // nothing to take; any other object is ignored (the markup would not show it).
    void EmptyFolderScanPage_DataContextChanged(const std::shared_ptr<Platform::ObservableObject>& dataContext);
    // Adds the dropped folders in FolderDrop::InNameOrder, one after another; files are ignored. Also
    // while a scan runs or results are shown.
    Platform::FireAndForget folders_grid_Drop(std::vector<std::string> paths);

    // From the markup.
    Q_INVOKABLE void dropFolders(const QVariantList& items);

private:
    std::shared_ptr<VM> viewModel_;
    EmptyFolderScanPageVMBaseAdapter* adapter_ = nullptr;
};

} // namespace Velmora::Views
