#pragma once
#include <cstdint>
#include <string>

namespace Velmora::Platform::Storage {

enum class NameCollisionOption { GenerateUniqueName, ReplaceExisting, FailIfExists };
enum class CreationCollisionOption { GenerateUniqueName, ReplaceExisting, FailIfExists, OpenIfExists };
enum class StorageDeleteOption { Default, PermanentDelete };
enum class FileAccessMode { Read, ReadWrite };

enum class CommonFileQuery { DefaultQuery };
enum class FolderDepth { Shallow, Deep };
// There is no indexer on this system: UseIndexerWhenAvailable behaves as DoNotUseIndexer.
enum class IndexerOption { UseIndexerWhenAvailable, OnlyUseIndexer, DoNotUseIndexer };
enum class PropertyPrefetchOptions { None, BasicProperties };

enum class KnownLibraryId { Music, Pictures, Videos };

// Member names, for log lines ("Default", "PermanentDelete", "Deep", …).
std::string ToString(StorageDeleteOption option);
std::string ToString(FolderDepth depth);
std::string ToString(IndexerOption option);

} // namespace Velmora::Platform::Storage
