/*
 * Routes a view model's property-changed events to the callbacks mapped to that name, in the order
 * they were mapped, and hands commands to RunRowCommand.
 */
#include "Views/Adapters/BindingAdapter.h"

#include "Views/Lists/RowCommand.h"
#include "Views/Navigation/Guarded.h"

#include <stdexcept>

namespace Velmora::Views {

BindingAdapter::BindingAdapter(QObject* parent) : QObject(parent) {}

BindingAdapter::~BindingAdapter() {
    // The subscribed handler captures this, so it must not outlive the adapter.
    if (source_) source_->PropertyChanged.Unsubscribe(token_);
}

void BindingAdapter::Map(const std::string& propertyName, std::function<void()> onChanged) {
    table_[propertyName].push_back(std::move(onChanged));
}

void BindingAdapter::Observe(std::shared_ptr<Platform::ObservableObject> source) {
    // Once a source is attached any further call throws; a null source attaches nothing, so a
    // later call can still succeed.
    if (source_) throw std::logic_error("A binding adapter observes one view model.");
    source_ = std::move(source);
    if (!source_) return;
    token_ = source_->PropertyChanged.Subscribe([this](Platform::ObservableObject*, const std::string& name) {
        auto it = table_.find(name);
        if (it == table_.end()) return;
        for (const auto& onChanged : it->second) Guarded(onChanged);
    });
}

void BindingAdapter::Execute(const std::shared_ptr<Platform::ICommand>& command, const std::any& parameter) {
    RunRowCommand(command, parameter);
}

} // namespace Velmora::Views
