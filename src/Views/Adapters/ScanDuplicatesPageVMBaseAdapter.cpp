#include "Views/Adapters/ScanDuplicatesPageVMBaseAdapter.h"

#include "Converters/DuplicatesTotalSizeConverter.h"

namespace Velmora::Views {

ScanDuplicatesPageVMBaseAdapter::ScanDuplicatesPageVMBaseAdapter(std::shared_ptr<Shared::ScanDuplicatesPageVMBase> vm,
                                                                 QObject* parent)
    : VMBaseAdapter(vm, false, parent), vm_(std::move(vm)), files_(new FileRowListModel(this)),
      menu_(new MenuItemListModel(this)) {
    files_->SetCollection(vm_->FileContentModels());
    menu_->SetCollection(vm_->MenuFlyoutItems());
    Map("FileContentModels", [this] { files_->SetCollection(vm_->FileContentModels()); });
    Map("MenuFlyoutItems", [this] { menu_->SetCollection(vm_->MenuFlyoutItems()); });
    Map("TotalDuplicateCount", [this] { emit totalDuplicateCountChanged(); });
    Map("TotalDuplicatesSize", [this] { emit totalDuplicatesSizeChanged(); });
    Observe(vm_);
}

ScanDuplicatesPageVMBaseAdapter::~ScanDuplicatesPageVMBaseAdapter() = default;

QString ScanDuplicatesPageVMBaseAdapter::totalDuplicateCount() const {
    return QString::fromStdString(vm_->TotalDuplicateCount().value_or(""));
}

QString ScanDuplicatesPageVMBaseAdapter::totalDuplicatesSizeText() const {
    const auto text = Converters::DuplicatesTotalSizeConverter().Convert(vm_->TotalDuplicatesSize(), typeid(QString), {}, {});
    return QString::fromStdString(std::any_cast<std::string>(text));
}

} // namespace Velmora::Views
