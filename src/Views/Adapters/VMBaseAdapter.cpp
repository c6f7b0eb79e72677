/*
 * Maps the state common to the scan view models to Qt signals and keeps the folder model on the
 * current list. Visibility values are reduced to booleans on the way out.
 */
#include "Views/Adapters/VMBaseAdapter.h"

#include "Converters/VisibilityInverseConverter.h"

namespace Velmora::Views {

using Platform::Visibility;

// For use without a derived adapter: the mappings made here are complete, so it can observe at
// once.
VMBaseAdapter::VMBaseAdapter(std::shared_ptr<Shared::VMBase> vm, QObject* parent) : VMBaseAdapter(std::move(vm), true, parent) {}

VMBaseAdapter::VMBaseAdapter(std::shared_ptr<Shared::VMBase> vm, bool observe, QObject* parent)
    : BindingAdapter(parent), vm_(std::move(vm)), folderList_(new FolderListModel(this)) {
    folderList_->SetCollection(vm_->FolderList());
    using P = Shared::VMBase::Property;
    Map(P::IsAnalyzing, [this] { emit isAnalyzingChanged(); });
    Map(P::ScanProgress, [this] { emit scanProgressChanged(); });
    Map(P::IsFolderViewEnabled, [this] { emit isFolderViewEnabledChanged(); });
    Map(P::ClearButtonEnabled, [this] { emit clearButtonEnabledChanged(); });
    Map(P::SortButtonEnabled, [this] { emit sortButtonEnabledChanged(); });
    Map(P::FolderListVisibility, [this] { emit folderListVisibilityChanged(); });
    Map(P::ProgressBarVisibility, [this] { emit progressBarVisibilityChanged(); });
    Map(P::FolderList, [this] { folderList_->SetCollection(vm_->FolderList()); });
    // A derived adapter passes false and calls Observe() itself; subscribing here as well would
    // make that second call throw.
    if (observe) Observe(vm_);
}

VMBaseAdapter::~VMBaseAdapter() = default;

bool VMBaseAdapter::folderListVisible() const { return vm_->FolderListVisibility() == Visibility::Visible; }

// Goes through the converter so that the rule for the opposite state stays in one place. With the
// folder list visible, the result list is reported as not visible.
bool VMBaseAdapter::resultListVisible() const {
    const auto shown = Converters::VisibilityInverseConverter().Convert(vm_->FolderListVisibility(), typeid(Visibility), {}, {});
    return std::any_cast<Visibility>(shown) == Visibility::Visible;
}

bool VMBaseAdapter::progressBarVisible() const { return vm_->ProgressBarVisibility() == Visibility::Visible; }

} // namespace Velmora::Views
