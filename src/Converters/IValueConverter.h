#pragma once
#include <any>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace Velmora::Converters {

// Thrown by ConvertBack: the pages bind these converters one way only.
class NotImplementedException : public std::logic_error {
public:
    NotImplementedException() : std::logic_error("The method or operation is not implemented.") {}
};

// Turns a bound value into what the page shows. Converters have no state; the pages pass
// no parameter and no language, and no converter looks at the target type.
class IValueConverter {
public:
    virtual ~IValueConverter() = default;
    virtual std::any Convert(const std::any& value, const std::type_info& targetType, const std::any& parameter,
                             const std::string& language) const = 0;
    [[noreturn]] virtual std::any ConvertBack(const std::any&, const std::type_info&, const std::any&,
                                              const std::string&) const {
        throw NotImplementedException();
    }
};

} // namespace Velmora::Converters
