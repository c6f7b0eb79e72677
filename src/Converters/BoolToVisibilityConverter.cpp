/*
 * Maps true to Visible and false to Collapsed; a value that does not hold a bool throws
 * std::bad_any_cast.
 */
#include "Converters/BoolToVisibilityConverter.h"

#include "Platform/Mvvm/Visibility.h"

namespace Velmora::Converters {

std::any BoolToVisibilityConverter::Convert(const std::any& value, const std::type_info&, const std::any&,
                                            const std::string&) const {
    return std::any_cast<bool>(value) ? Platform::Visibility::Visible : Platform::Visibility::Collapsed;
}

} // namespace Velmora::Converters
