#pragma once
#include "Converters/IValueConverter.h"

namespace Velmora::Converters {

// Visible gives collapsed; any other value (by its name) gives visible.
class VisibilityInverseConverter : public IValueConverter {
public:
    std::any Convert(const std::any& value, const std::type_info& targetType, const std::any& parameter,
                     const std::string& language) const override;
};

} // namespace Velmora::Converters
