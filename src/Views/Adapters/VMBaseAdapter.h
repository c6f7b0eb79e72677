/*
 * Gives QML the state and commands common to the scan pages. The getters read the view model
 * directly and hold no copy, so a value is current at each read, and the signals only tell QML
 * when to read again. The class works alone through its public constructor or as a base through
 * the protected one, which leaves the moment of subscribing to the derived adapter.
 */
#pragma once
// moc cannot parse the standard library headers these bring in.
#ifndef Q_MOC_RUN
#include "Shared/VMBase.h"
#endif
#include "Views/Adapters/BindingAdapter.h"
#include "Views/Lists/FolderListModel.h"

#include <QtQml/qqmlregistration.h>

#include <memory>

namespace Velmora::Views {

// Binds the state both scan view models share. Visibilities are offered as booleans;
// resultListVisible is the inverse of the chosen-folder list's visibility.
class VMBaseAdapter : public Velmora::Views::BindingAdapter {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page classes.")
    Q_PROPERTY(bool isAnalyzing READ isAnalyzing NOTIFY isAnalyzingChanged)
    Q_PROPERTY(double scanProgress READ scanProgress NOTIFY scanProgressChanged)
    Q_PROPERTY(bool isFolderViewEnabled READ isFolderViewEnabled NOTIFY isFolderViewEnabledChanged)
    Q_PROPERTY(bool clearButtonEnabled READ clearButtonEnabled NOTIFY clearButtonEnabledChanged)
    Q_PROPERTY(bool sortButtonEnabled READ sortButtonEnabled NOTIFY sortButtonEnabledChanged)
    Q_PROPERTY(bool folderListVisible READ folderListVisible NOTIFY folderListVisibilityChanged)
    Q_PROPERTY(bool resultListVisible READ resultListVisible NOTIFY folderListVisibilityChanged)
    Q_PROPERTY(bool progressBarVisible READ progressBarVisible NOTIFY progressBarVisibilityChanged)
    Q_PROPERTY(Velmora::Views::FolderListModel* folderList READ folderList CONSTANT)

public:
    // The view model must not be null, as its folder list is read during construction.
    explicit VMBaseAdapter(std::shared_ptr<Shared::VMBase> vm, QObject* parent = nullptr);
    ~VMBaseAdapter() override;

    bool isAnalyzing() const { return vm_->IsAnalyzing(); }
    double scanProgress() const { return vm_->ScanProgress(); }
    bool isFolderViewEnabled() const { return vm_->IsFolderViewEnabled(); }
    bool clearButtonEnabled() const { return vm_->ClearButtonEnabled(); }
    bool sortButtonEnabled() const { return vm_->SortButtonEnabled(); }
    bool folderListVisible() const;
    bool resultListVisible() const;
    bool progressBarVisible() const;
    // Returns the same model for the adapter's whole life; a new folder list is set on it, not
    // wrapped in a new model.
    FolderListModel* folderList() const { return folderList_; }

    Q_INVOKABLE void addFolder() { Execute(vm_->AddFolderCommand); }
    Q_INVOKABLE void scanFolders() { Execute(vm_->ScanFoldersCommand); }
    Q_INVOKABLE void clearAll() { Execute(vm_->ClearAllCommand); }
    Q_INVOKABLE void sortByName() { Execute(vm_->SortByNameCommand); }
    Q_INVOKABLE void sortByPath() { Execute(vm_->SortByPathCommand); }

signals:
    void isAnalyzingChanged();
    void scanProgressChanged();
    void isFolderViewEnabledChanged();
    void clearButtonEnabledChanged();
    void sortButtonEnabledChanged();
    // Notifies both folderListVisible and resultListVisible, because the second is computed from
    // the first one's source.
    void folderListVisibilityChanged();
    void progressBarVisibilityChanged();

protected:
    // For derived adapters: call Observe() after the last Map() of the most derived one.
    VMBaseAdapter(std::shared_ptr<Shared::VMBase> vm, bool observe, QObject* parent);

private:
    // Private, so a derived adapter keeps its own pointer in its own view-model type; both share
    // ownership of one object.
    std::shared_ptr<Shared::VMBase> vm_;
    // A child of this adapter, deleted with it by QObject.
    FolderListModel* folderList_;
};

} // namespace Velmora::Views
