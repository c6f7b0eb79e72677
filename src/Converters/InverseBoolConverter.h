#pragma once
#include "Converters/IValueConverter.h"

namespace Velmora::Converters {

// The negation of a flag.
class InverseBoolConverter : public IValueConverter {
public:
    std::any Convert(const std::any& value, const std::type_info& targetType, const std::any& parameter,
                     const std::string& language) const override;
};

} // namespace Velmora::Converters
