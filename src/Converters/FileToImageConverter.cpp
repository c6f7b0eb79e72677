/*
 * Describes which thumbnail to load for a file row without loading it. A value that is not a row,
 * or a null row pointer, keeps the source None.
 */
#include "Converters/FileToImageConverter.h"

#include "Converters/ThumbnailRequest.h"
#include "Models/FileContentModelToDisplay.h"

#include <memory>

namespace Velmora::Converters {

std::any FileToImageConverter::Convert(const std::any& value, const std::type_info&, const std::any&,
                                       const std::string&) const {
    ThumbnailRequest request{ThumbnailRequest::Source::None, {}, {}, 80, false};
    using Row = std::shared_ptr<Models::FileContentModelToDisplay>;
    if (const Row* row = std::any_cast<Row>(&value); row && *row) {
        request.Kind = ThumbnailRequest::Source::File;
        // A missing access key or path becomes an empty string, and the request still has the kind
        // File.
        request.Token = (*row)->AccessKey.value_or("");
        request.Path = (*row)->Path().value_or("");
    }
    return request;
}

} // namespace Velmora::Converters
