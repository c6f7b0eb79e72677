/*
 * Returns the opposite of the bool it is given and throws std::bad_any_cast for another type.
 */
#include "Converters/InverseBoolConverter.h"

namespace Velmora::Converters {

std::any InverseBoolConverter::Convert(const std::any& value, const std::type_info&, const std::any&,
                                       const std::string&) const {
    return !std::any_cast<bool>(value);
}

} // namespace Velmora::Converters
