/*
 * Uses the same number conversion and formatter as the total-size converter; a value holding no
 * number throws std::bad_any_cast instead of giving an empty text.
 */
#include "Converters/FileSizeFormatConverter.h"

#include "Converters/NumberValue.h"
#include "Tamsel/FileService.h"

namespace Velmora::Converters {

std::any FileSizeFormatConverter::Convert(const std::any& value, const std::type_info&, const std::any&,
                                          const std::string&) const {
    return Tamsel::FileService::GetFileSizeInFormatForJQApp(NumberValue(value));
}

} // namespace Velmora::Converters
