#pragma once
// moc cannot parse the standard library headers these bring in.
#ifndef Q_MOC_RUN
#include "Shared/EmptyFolderScanPageVMBase.h"
#endif
#include "Views/Adapters/VMBaseAdapter.h"
#include "Views/Lists/EmptyFolderRowListModel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Velmora::Views {

// Binds the empty-folder view model: the shared state plus the result rows, the count line
// and the delete command.
class EmptyFolderScanPageVMBaseAdapter : public Velmora::Views::VMBaseAdapter {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page classes.")
    Q_PROPERTY(Velmora::Views::EmptyFolderRowListModel* folderContentModels READ folderContentModels CONSTANT)
    // False until the first scan gives the list its rows.
    Q_PROPERTY(bool hasFolderContentModels READ hasFolderContentModels NOTIFY folderContentModelsChanged)
    Q_PROPERTY(QString totalEmptyFoldersCount READ totalEmptyFoldersCount NOTIFY totalEmptyFoldersCountChanged)

public:
    explicit EmptyFolderScanPageVMBaseAdapter(std::shared_ptr<Shared::EmptyFolderScanPageVMBase> vm, QObject* parent = nullptr);
    ~EmptyFolderScanPageVMBaseAdapter() override;

    EmptyFolderRowListModel* folderContentModels() const { return rows_; }
    bool hasFolderContentModels() const { return vm_->FolderContentModels() != nullptr; }
    QString totalEmptyFoldersCount() const;

    Q_INVOKABLE void deleteEmptyFolders() { Execute(vm_->DeleteEmptyFoldersCommand); }

signals:
    void folderContentModelsChanged();
    void totalEmptyFoldersCountChanged();

private:
    std::shared_ptr<Shared::EmptyFolderScanPageVMBase> vm_;
    EmptyFolderRowListModel* rows_;
};

} // namespace Velmora::Views
