#pragma once
#include "Platform/Mvvm/Event.h"

#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>

namespace Velmora::Platform {

// Base of view models and row models: raises PropertyChanged with a property's name.
class ObservableObject {
public:
    virtual ~ObservableObject() = default;

    // (sender, property name)
    Event<ObservableObject*, const std::string&> PropertyChanged;

    // Raises PropertyChanged for the name; an empty name is an argument error.
    void OnPropertyChanged(std::string_view propertyName);

protected:
    // Stores the value and raises PropertyChanged when it differs from the stored one.
    // Texts and numbers compare by value, shared objects by reference, NaN is always a change.
    template <typename T, typename U>
    bool SetProperty(T& field, U&& value, std::string_view propertyName) {
        if (!Differs(field, value)) return false;
        field = std::forward<U>(value);
        OnPropertyChanged(propertyName);
        return true;
    }

private:
    template <typename T, typename U>
    static bool Differs(const T& current, const U& next) {
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(current) || std::isnan(static_cast<T>(next))) return true;
        }
        return !(current == next);
    }
};

} // namespace Velmora::Platform
