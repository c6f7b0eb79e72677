/*
 * Announces a property change by name, checking the name before the subscribers, so an empty name
 * throws even when nobody listens.
 */
#include "Platform/Mvvm/ObservableObject.h"

#include <stdexcept>

namespace Velmora::Platform {

void ObservableObject::OnPropertyChanged(std::string_view propertyName) {
    if (propertyName.empty()) throw std::invalid_argument("A property name is required.");
    if (!PropertyChanged.HasSubscribers()) return;
    PropertyChanged.Raise(this, std::string(propertyName));
}

} // namespace Velmora::Platform
