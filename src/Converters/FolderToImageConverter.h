#pragma once
#include "Converters/IValueConverter.h"

namespace Velmora::Converters {

// A chosen folder's thumbnail, 100 pixels wide; a failure shows the fallback picture.
class FolderToImageConverter : public IValueConverter {
public:
    std::any Convert(const std::any& value, const std::type_info& targetType, const std::any& parameter,
                     const std::string& language) const override;
};

} // namespace Velmora::Converters
