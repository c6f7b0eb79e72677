#pragma once
#include "Converters/IValueConverter.h"

namespace Velmora::Converters {

// The bytes that can be freed: size text, a blank and the can-be-deleted text.
class DuplicatesTotalSizeConverter : public IValueConverter {
public:
    std::any Convert(const std::any& value, const std::type_info& targetType, const std::any& parameter,
                     const std::string& language) const override;
};

} // namespace Velmora::Converters
