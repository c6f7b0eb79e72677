#pragma once
#include "Platform/Storage/StorageItem.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::Platform::Storage {

class StorageFile;
class StorageFileQueryResult;
class QueryOptions;

// A folder at a full path.
class StorageFolder : public StorageItem {
public:
    // Prefer GetFolderFromPathAsync; this keeps the given status.
    StorageFolder(std::string path, const ItemStatus& status);

    // The folder at an absolute path; NotFoundException when it is absent or not a folder.
    static Task<std::shared_ptr<StorageFolder>> GetFolderFromPathAsync(const std::string& path);

    // itemPath as seen from folderPath ("sub/file.txt"); lexical, so a path that is not
    // below the folder gives a text starting with "..", which GetFileAsync refuses.
    static std::string GetRelativePath(const std::string& folderPath, const std::string& itemPath);

    bool IsFolder() const override { return true; }

    // The file or folder at a relative path below this folder. A path that is empty,
    // absolute, contains "..", or resolves through a symbolic link to a place outside
    // this folder is refused with PathOutsideFolderException; nothing is opened then.
    virtual Task<std::shared_ptr<StorageFile>> GetFileAsync(const std::string& relativePath);
    virtual Task<std::shared_ptr<StorageFolder>> GetFolderAsync(const std::string& relativePath);

    // Direct subfolders / direct items (files, folders and links), ordered by name.
    // Symbolic links are never listed as folders, so walking subfolders cannot loop.
    virtual Task<std::vector<std::shared_ptr<StorageFolder>>> GetFoldersAsync();
    virtual Task<std::vector<std::shared_ptr<StorageItem>>> GetItemsAsync();

    // Creates a file directly in this folder (desiredName is a plain name).
    virtual Task<std::shared_ptr<StorageFile>> CreateFileAsync(const std::string& desiredName,
                                                               CreationCollisionOption option);

    // A query over this folder's files with a copy of options (later changes to options do
    // not affect it). An unparsable ApplicationSearchFilter fails here with
    // std::invalid_argument.
    std::shared_ptr<StorageFileQueryResult> CreateFileQueryWithOptions(const QueryOptions& options);

    // Default moves the folder with its content to the Trash; PermanentDelete removes the
    // tree (symbolic links inside are removed, never followed).
    Task<void> DeleteAsync(StorageDeleteOption option = StorageDeleteOption::Default) override;
};

} // namespace Velmora::Platform::Storage
