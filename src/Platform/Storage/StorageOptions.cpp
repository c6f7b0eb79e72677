/*
 * Turns storage option values into their member names; a value outside the enumerators still gets
 * the name its function falls back to.
 */
#include "Platform/Storage/StorageOptions.h"

namespace Velmora::Platform::Storage {

std::string ToString(StorageDeleteOption option) {
    return option == StorageDeleteOption::PermanentDelete ? "PermanentDelete" : "Default";
}

std::string ToString(FolderDepth depth) { return depth == FolderDepth::Deep ? "Deep" : "Shallow"; }

std::string ToString(IndexerOption option) {
    switch (option) {
    case IndexerOption::UseIndexerWhenAvailable: return "UseIndexerWhenAvailable";
    case IndexerOption::OnlyUseIndexer: return "OnlyUseIndexer";
    case IndexerOption::DoNotUseIndexer: break;
    }
    // Reached by DoNotUseIndexer and by any value outside the enumerators.
    return "DoNotUseIndexer";
}

} // namespace Velmora::Platform::Storage
