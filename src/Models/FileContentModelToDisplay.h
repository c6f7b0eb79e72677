#pragma once
#include "Models/CompactText.h"
#include "Models/SharedText.h"
#include "Platform/Mvvm/Event.h"
#include "Platform/Mvvm/RelayCommand.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Velmora::Models {

// The two commands of a file row; every row of a list shares one pair (the row itself is
// their parameter).
struct FileRowCommands {
    std::shared_ptr<Platform::ICommand> ViewFile;
    std::shared_ptr<Platform::ICommand> ViewFolder;
};

// One row of the duplicate result list: a numbered header row (IsDuplicateSetCompleted true,
// DuplicateSetCount from 1) or a file row (false, 0). Only FileChecked notifies.
//
// A list holds one row per listed file, so a row is kept compact: the texts that many rows
// carry are shared (access key, creation date, the folder part of the path), the name is
// the path's last part unless the record says otherwise, and the path is put together when
// it is asked for. Rows share one change event per thread instead of carrying one each.
class FileContentModelToDisplay {
public:
    using Changes = Platform::Event<const FileContentModelToDisplay*, const std::string&>;
    // (row, property name), raised on the thread that changed the row: the list models of
    // the UI thread watch their rows here.
    static Changes& PropertyChanged();
    // How many check changes rows made on this thread so far: a sum of checked rows taken
    // before still holds while this stays the same.
    static std::uint64_t CheckChangesOnThisThread();

    std::uint64_t FileSize = 0;
    // Shared by the rows that carry the same text (one key per chosen folder).
    SharedText AccessKey;
    SharedText CreatedDate;
    std::int32_t DuplicateSetCount = 0;
    bool IsDuplicateSetCompleted = false;

private:
    // Beside the flag above: a list holds one row per file, so each byte counts.
    enum class NameKind : std::uint8_t { None, LastPart, Own };
    bool hasPath_ = false;
    bool fileChecked_ = false;
    NameKind nameKind_ = NameKind::None;

public:

    // The file name; none on a header row.
    std::optional<std::string> Name() const;
    void SetName(std::optional<std::string> name);
    // The file's full path; none on a header row.
    std::optional<std::string> Path() const;
    bool HasPath() const { return hasPath_; }
    // The path with its folder part taken from folders, shared with the other rows there.
    void SetPath(std::optional<std::string> path, SharedTexts* folders = nullptr);
    // The part of the path up to and with its last '/' (empty when it has none), and the rest.
    std::string_view PathFolderPart() const { return folder_ ? std::string_view(*folder_) : std::string_view(); }
    std::string_view PathLastPart() const { return leaf_.View(); }

    bool FileChecked() const { return fileChecked_; }
    void SetFileChecked(bool value);

    const std::shared_ptr<Platform::ICommand>& ViewFileCommand() const;
    const std::shared_ptr<Platform::ICommand>& ViewFolderCommand() const;
    void SetCommands(std::shared_ptr<const FileRowCommands> commands) { commands_ = std::move(commands); }

    // The file's path; none on a header row.
    std::optional<std::string> ToString() const { return Path(); }

private:
    SharedText folder_;
    CompactText leaf_;
    std::unique_ptr<std::string> ownName_; // a name other than the path's last part
    std::shared_ptr<const FileRowCommands> commands_;
};

} // namespace Velmora::Models
