#pragma once
#include "Converters/IValueConverter.h"

namespace Velmora::Converters {

// A byte count (unsigned 64-bit) as size text, through single precision.
class FileSizeFormatConverter : public IValueConverter {
public:
    std::any Convert(const std::any& value, const std::type_info& targetType, const std::any& parameter,
                     const std::string& language) const override;
};

} // namespace Velmora::Converters
