#pragma once
#include "Converters/IValueConverter.h"

namespace Velmora::Converters {

// An empty-folder row's picture: the thumbnail of the chosen folder it was found under.
class EmptyFolderImageConverter : public IValueConverter {
public:
    std::any Convert(const std::any& value, const std::type_info& targetType, const std::any& parameter,
                     const std::string& language) const override;
};

} // namespace Velmora::Converters
