/*
 * Builds the query options for a scan over all kinds at once by joining the extension lists of the
 * other scan services into one vector. Images lose ".heic" on the way, and extensions that occur
 * in two lists are not merged here.
 */
#include "Services/AllFileTypeScanService.h"

#include "Services/ArchiveScanComponentService.h"
#include "Services/AudioScanComponentService.h"
#include "Services/DocScanComponentService.h"
#include "Services/ImageScanComponentService.h"
#include "Services/VideoScanComponentService.h"

#include <algorithm>

namespace Velmora::Services {

std::shared_ptr<Platform::Storage::QueryOptions> AllFileTypeScanService::InitializeComponents() {
    // Held in a local because the loop below takes its address along with those of the shared
    // lists.
    const auto custom = StoredCustomExtensions();
    // Images without ".heic", then audio, videos, documents, archives, then the user's own.
    std::vector<std::string> extensions;
    const auto& images = ImageScanComponentService::Extensions();
    std::copy_if(images.begin(), images.end(), std::back_inserter(extensions), [](const std::string& e) { return e != ".heic"; });
    for (const auto* list : {&AudioScanComponentService::Extensions(), &VideoScanComponentService::Extensions(),
                             &DocScanComponentService::Extensions(), &ArchiveScanComponentService::Extensions(), &custom}) {
        extensions.insert(extensions.end(), list->begin(), list->end());
    }
    return CreateQueryOptions(std::move(extensions));
}

} // namespace Velmora::Services
