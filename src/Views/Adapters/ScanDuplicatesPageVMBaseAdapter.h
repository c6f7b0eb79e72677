/*
 * Offers the duplicate-scan view model to QML. Reads go through the properties to the view model
 * or to two list models, and user actions come back through the invokables as commands. The list
 * models are created once and refilled, while the two summary texts are computed at each read and
 * refreshed by their signals.
 */
#pragma once
// moc cannot parse the standard library headers these bring in.
#ifndef Q_MOC_RUN
#include "Shared/ScanDuplicatesPageVMBase.h"
#endif
#include "Views/Adapters/VMBaseAdapter.h"
#include "Views/Lists/FileRowListModel.h"
#include "Views/Lists/MenuItemListModel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Velmora::Views {

// Binds the duplicate-scan view model: the shared state plus the result list, the
// select-by-folder menu, the summary texts and the result commands.
class ScanDuplicatesPageVMBaseAdapter : public Velmora::Views::VMBaseAdapter {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page classes.")
    Q_PROPERTY(Velmora::Views::FileRowListModel* fileContentModels READ fileContentModels CONSTANT)
    Q_PROPERTY(Velmora::Views::MenuItemListModel* menuFlyoutItems READ menuFlyoutItems CONSTANT)
    Q_PROPERTY(QString totalDuplicateCount READ totalDuplicateCount NOTIFY totalDuplicateCountChanged)
    // DuplicatesTotalSizeConverter of TotalDuplicatesSize.
    Q_PROPERTY(QString totalDuplicatesSizeText READ totalDuplicatesSizeText NOTIFY totalDuplicatesSizeChanged)

public:
    explicit ScanDuplicatesPageVMBaseAdapter(std::shared_ptr<Shared::ScanDuplicatesPageVMBase> vm, QObject* parent = nullptr);
    ~ScanDuplicatesPageVMBaseAdapter() override;

    // The pointer is set in the constructor and not changed later, which is what lets the property
    // be CONSTANT.
    FileRowListModel* fileContentModels() const { return files_; }
    MenuItemListModel* menuFlyoutItems() const { return menu_; }
    QString totalDuplicateCount() const;
    QString totalDuplicatesSizeText() const;

    Q_INVOKABLE void deleteDuplicates() { Execute(vm_->DeleteDuplicatesCommand); }
    Q_INVOKABLE void backup() { Execute(vm_->BackupCommand); }
    // The key travels in a std::any as std::string, so the command has to unpack exactly that
    // type, not QString.
    Q_INVOKABLE void sort(const QString& key) { Execute(vm_->SortCommand, key.toStdString()); }
    Q_INVOKABLE void select(const QString& key) { Execute(vm_->SelectionCommand, key.toStdString()); }
    Q_INVOKABLE void saveResults() { Execute(vm_->SaveResultsCommand); }
    Q_INVOKABLE void loadResults() { Execute(vm_->LoadResultsCommand); }

signals:
    void totalDuplicateCountChanged();
    void totalDuplicatesSizeChanged();

private:
    // Kept in its derived type because the base's own pointer is private and typed as VMBase.
    std::shared_ptr<Shared::ScanDuplicatesPageVMBase> vm_;
    // Both models are children of this adapter, so QObject deletes them.
    FileRowListModel* files_;
    MenuItemListModel* menu_;
};

} // namespace Velmora::Views
