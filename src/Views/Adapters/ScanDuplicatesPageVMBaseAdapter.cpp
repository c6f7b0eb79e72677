/*
 * Feeds the duplicate results and the folder menu into two list models and offers the totals as
 * text.
 */
#include "Views/Adapters/ScanDuplicatesPageVMBaseAdapter.h"

#include "Converters/DuplicatesTotalSizeConverter.h"

namespace Velmora::Views {

ScanDuplicatesPageVMBaseAdapter::ScanDuplicatesPageVMBaseAdapter(std::shared_ptr<Shared::ScanDuplicatesPageVMBase> vm,
                                                                 QObject* parent)
    : VMBaseAdapter(vm, false, parent), vm_(std::move(vm)), files_(new FileRowListModel(this)),
      menu_(new MenuItemListModel(this)) {
    files_->SetCollection(vm_->FileContentModels());
    menu_->SetCollection(vm_->MenuFlyoutItems());
    using P = Shared::ScanDuplicatesPageVMBase::Property;
    // No signal is needed: the property always returns this same model object, and only the
    // collection behind it changes.
    Map(P::FileContentModels, [this] { files_->SetCollection(vm_->FileContentModels()); });
    Map(P::MenuFlyoutItems, [this] { menu_->SetCollection(vm_->MenuFlyoutItems()); });
    Map(P::TotalDuplicateCount, [this] { emit totalDuplicateCountChanged(); });
    Map(P::TotalDuplicatesSize, [this] { emit totalDuplicatesSizeChanged(); });
    // The base was told not to observe, because Observe() accepts one source only and should
    // follow the last mapping.
    Observe(vm_);
}

ScanDuplicatesPageVMBaseAdapter::~ScanDuplicatesPageVMBaseAdapter() = default;

QString ScanDuplicatesPageVMBaseAdapter::totalDuplicateCount() const {
    return QString::fromStdString(vm_->TotalDuplicateCount().value_or(""));
}

QString ScanDuplicatesPageVMBaseAdapter::totalDuplicatesSizeText() const {
    // The converter's result must hold a std::string although QString is the requested type; any
    // other content makes any_cast throw.
    const auto text = Converters::DuplicatesTotalSizeConverter().Convert(vm_->TotalDuplicatesSize(), typeid(QString), {}, {});
    return QString::fromStdString(std::any_cast<std::string>(text));
}

} // namespace Velmora::Views
