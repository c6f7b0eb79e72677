/*
 * Stores the query settings by moving the caller's lists into the object, without checking or
 * normalising them.
 */
#include "Platform/Storage/QueryOptions.h"

namespace Velmora::Platform::Storage {

QueryOptions::QueryOptions(CommonFileQuery query, std::vector<std::string> fileTypeFilter)
    : query_(query), fileTypeFilter_(std::move(fileTypeFilter)) {}

// Replaces both the options and the property list; nothing is merged with an earlier call.
void QueryOptions::SetPropertyPrefetch(PropertyPrefetchOptions options, std::vector<std::string> propertiesToRetrieve) {
    prefetch_ = options;
    prefetchedProperties_ = std::move(propertiesToRetrieve);
}

} // namespace Velmora::Platform::Storage
