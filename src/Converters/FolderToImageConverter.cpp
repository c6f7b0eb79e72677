/*
 * Turns a folder into a thumbnail request that names it by its path. The request starts out as
 * Fallback and becomes Folder only for a folder that is really there.
 */
#include "Converters/FolderToImageConverter.h"

#include "Converters/ThumbnailRequest.h"
#include "Platform/Storage/StorageFolder.h"

#include <memory>

namespace Velmora::Converters {

std::any FolderToImageConverter::Convert(const std::any& value, const std::type_info&, const std::any&,
                                         const std::string&) const {
    ThumbnailRequest request{ThumbnailRequest::Source::Fallback, {}, {}, 100, true};
    using Folder = std::shared_ptr<Platform::Storage::StorageFolder>;
    // The pointer form of any_cast gives null for another type instead of throwing, and the second
    // test covers a null shared pointer.
    if (const Folder* folder = std::any_cast<Folder>(&value); folder && *folder) {
        request.Kind = ThumbnailRequest::Source::Folder;
        request.Path = (*folder)->Path();
    }
    return request;
}

} // namespace Velmora::Converters
