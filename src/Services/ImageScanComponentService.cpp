/*
 * Supplies the image file extensions to look for and builds the query options from them; the list
 * is built once, on first use.
 */
#include "Services/ImageScanComponentService.h"

namespace Velmora::Services {

const std::vector<std::string>& ImageScanComponentService::Extensions() {
    static const std::vector<std::string> extensions{".jpg", ".jpeg", ".png", ".gif", ".heif", ".tiff", ".tif", ".bmp", ".heic"};
    return extensions;
}

std::shared_ptr<Platform::Storage::QueryOptions> ImageScanComponentService::InitializeComponents() {
    return CreateQueryOptions(Extensions());
}

} // namespace Velmora::Services
