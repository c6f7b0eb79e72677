/*
 * Joins the set text, a dash and the number, so 3 gives the text followed by " - 3". The value
 * must hold a signed 32-bit integer, or std::bad_any_cast is thrown.
 */
#include "Converters/SetCountStringConverter.h"

#include "Shared/Constants.h"
#include "Shared/Utility.h"

#include <cstdint>

namespace Velmora::Converters {

std::any SetCountStringConverter::Convert(const std::any& value, const std::type_info&, const std::any&,
                                          const std::string&) const {
    const auto number = std::any_cast<std::int32_t>(value);
    return Shared::Utility::GetResourceString(Shared::Constants::SET_TEXT) + " - " + std::to_string(number);
}

} // namespace Velmora::Converters
