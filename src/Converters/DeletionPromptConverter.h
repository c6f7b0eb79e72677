#pragma once
#include "Converters/IValueConverter.h"

namespace Velmora::Converters {

// The deletion-prompt toggle: on while deletion asks first.
class DeletionPromptConverter : public IValueConverter {
public:
    std::any Convert(const std::any& value, const std::type_info& targetType, const std::any& parameter,
                     const std::string& language) const override;
    // Stores the toggle's state at once and returns the row as stored; a value that is not
    // a bool fails before anything is read.
    std::any ConvertBack(const std::any& value, const std::type_info& targetType, const std::any& parameter,
                         const std::string& language) const override;
};

} // namespace Velmora::Converters
