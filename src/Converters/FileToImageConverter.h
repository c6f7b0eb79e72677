#pragma once
#include "Converters/IValueConverter.h"

namespace Velmora::Converters {

// A duplicate file row's thumbnail, 80 pixels wide; a failure leaves it empty.
class FileToImageConverter : public IValueConverter {
public:
    std::any Convert(const std::any& value, const std::type_info& targetType, const std::any& parameter,
                     const std::string& language) const override;
};

} // namespace Velmora::Converters
