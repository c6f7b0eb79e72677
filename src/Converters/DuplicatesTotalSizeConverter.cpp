/*
 * Formats the count through NumberValue, so the number types listed there work and another type
 * throws std::bad_any_cast. The words after the size come from the string resources at each call.
 */
#include "Converters/DuplicatesTotalSizeConverter.h"

#include "Converters/NumberValue.h"
#include "Shared/Constants.h"
#include "Shared/Utility.h"
#include "Tamsel/FileService.h"

namespace Velmora::Converters {

std::any DuplicatesTotalSizeConverter::Convert(const std::any& value, const std::type_info&, const std::any&,
                                               const std::string&) const {
    return Tamsel::FileService::GetFileSizeInFormatForJQApp(NumberValue(value)) + " " +
           Shared::Utility::GetResourceString(Shared::Constants::CAN_BE_DELETED_TEXT);
}

} // namespace Velmora::Converters
