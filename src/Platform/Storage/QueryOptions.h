/*
 * Holds the settings of a file query as plain values with getters and setters. The query kind and
 * the extension list are fixed at construction, while the rest starts from defaults and can be
 * changed afterwards. Getters that return a reference point into the object, so they must not be
 * used after it is gone.
 */
#pragma once
#include "Platform/Storage/StorageOptions.h"

#include <string>
#include <vector>

namespace Velmora::Platform::Storage {

// What a file query looks for: extensions (matched case-insensitively; an empty list or
// "*" matches every file), depth, indexer use, a query-filter string and the prefetch.
class QueryOptions {
public:
    QueryOptions() = default;
    QueryOptions(CommonFileQuery query, std::vector<std::string> fileTypeFilter);

    CommonFileQuery Query() const { return query_; }
    const std::vector<std::string>& FileTypeFilter() const { return fileTypeFilter_; }

    // The type is written with Storage:: because the method of the same name hides it inside the
    // class.
    Storage::FolderDepth FolderDepth() const { return depth_; }
    void SetFolderDepth(Storage::FolderDepth depth) { depth_ = depth; }

    Storage::IndexerOption IndexerOption() const { return indexer_; }
    void SetIndexerOption(Storage::IndexerOption option) { indexer_ = option; }

    // Empty means no filter.
    const std::string& ApplicationSearchFilter() const { return applicationSearchFilter_; }
    // Takes the text as it is; a malformed filter is not noticed here.
    void SetApplicationSearchFilter(std::string filter) { applicationSearchFilter_ = std::move(filter); }

    void SetPropertyPrefetch(PropertyPrefetchOptions options, std::vector<std::string> propertiesToRetrieve);
    PropertyPrefetchOptions PropertyPrefetch() const { return prefetch_; }
    const std::vector<std::string>& PrefetchedProperties() const { return prefetchedProperties_; }

private:
    CommonFileQuery query_ = CommonFileQuery::DefaultQuery;
    std::vector<std::string> fileTypeFilter_;
    // Unless changed, a query has shallow depth and does not use the indexer.
    Storage::FolderDepth depth_ = Storage::FolderDepth::Shallow;
    Storage::IndexerOption indexer_ = Storage::IndexerOption::DoNotUseIndexer;
    std::string applicationSearchFilter_;
    PropertyPrefetchOptions prefetch_ = PropertyPrefetchOptions::None;
    std::vector<std::string> prefetchedProperties_;
};

} // namespace Velmora::Platform::Storage
