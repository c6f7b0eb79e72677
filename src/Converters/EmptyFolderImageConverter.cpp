#include "Converters/EmptyFolderImageConverter.h"

#include "Converters/ThumbnailRequest.h"
#include "Models/FolderContentModelToDisplay.h"

#include <memory>

namespace Velmora::Converters {

std::any EmptyFolderImageConverter::Convert(const std::any& value, const std::type_info&, const std::any&,
                                            const std::string&) const {
    // Anything but a row has no token, so the lookup fails and shows the fallback picture.
    ThumbnailRequest request{ThumbnailRequest::Source::AccessFolder, {}, {}, 100, true};
    using Row = std::shared_ptr<Models::FolderContentModelToDisplay>;
    if (const Row* row = std::any_cast<Row>(&value); row && *row) request.Token = (*row)->AccessKey.value_or("");
    return request;
}

} // namespace Velmora::Converters
