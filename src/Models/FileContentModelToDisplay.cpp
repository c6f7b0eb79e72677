/*
 * Implements a result row that stores its path as a shared folder part and a compact last part,
 * and its name mostly as a mere tag saying that it equals that last part. Name and Path build new
 * strings from these pieces on request. SetPath and SetName depend on each other, since a new last
 * part may change how the name has to be stored. Checking a row goes through a counter and an
 * event that are both kept per thread.
 */
#include "Models/FileContentModelToDisplay.h"

namespace Velmora::Models {

FileContentModelToDisplay::Changes& FileContentModelToDisplay::PropertyChanged() {
    // One per thread: rows are made and pre-checked on workers, where nothing watches them,
    // and shown, checked and watched on the UI thread.
    thread_local Changes changes;
    return changes;
}

namespace {
thread_local std::uint64_t t_checkChanges = 0;
} // namespace

std::uint64_t FileContentModelToDisplay::CheckChangesOnThisThread() { return t_checkChanges; }

std::optional<std::string> FileContentModelToDisplay::Name() const {
    switch (nameKind_) {
    case NameKind::LastPart: return std::string(leaf_.View());
    case NameKind::Own: return *ownName_;
    case NameKind::None: break;
    }
    return std::nullopt;
}

// With the path "/a/b.txt", the name "b.txt" needs only the tag, while "c.txt" gets a string of
// its own. A name set before its path starts as its own string and is reduced to the tag once
// SetPath brings a matching last part.
void FileContentModelToDisplay::SetName(std::optional<std::string> name) {
    if (!name) {
        nameKind_ = NameKind::None;
        ownName_.reset();
    } else if (hasPath_ && leaf_.View() == *name) {
        nameKind_ = NameKind::LastPart;
        ownName_.reset();
    } else {
        nameKind_ = NameKind::Own;
        ownName_ = std::make_unique<std::string>(std::move(*name));
    }
}

std::optional<std::string> FileContentModelToDisplay::Path() const {
    if (!hasPath_) return std::nullopt;
    std::string path;
    const auto folder = PathFolderPart();
    const auto leaf = leaf_.View();
    path.reserve(folder.size() + leaf.size());
    path.append(folder).append(leaf);
    return path;
}

void FileContentModelToDisplay::SetPath(std::optional<std::string> path, SharedTexts* folders) {
    // The name stays what it was, whatever the new path's last part is.
    auto name = Name();
    // The name had to be read before this point, because a tagged name lives in leaf_, which is
    // overwritten below.
    if (!path) {
        folder_ = {};
        leaf_ = {};
        hasPath_ = false;
    } else {
        const auto slash = path->rfind('/');
        // The slash stays with the folder: "/a/b.txt" gives cut 3, so "/a/" and "b.txt", and Path
        // only has to join them.
        const auto cut = slash == std::string::npos ? 0 : slash + 1;
        const std::string_view folder(path->data(), cut);
        if (cut == 0)
            folder_ = {};
        else if (folders)
            folder_ = folders->OfPart(folder);
        else
            folder_ = SharedText(std::string(folder));
        leaf_ = CompactText(std::string_view(*path).substr(cut));
        hasPath_ = true;
    }
    // Runs last because SetName compares against the new leaf_ and hasPath_.
    SetName(std::move(name));
}

void FileContentModelToDisplay::SetFileChecked(bool value) {
    // Setting the same value again neither counts nor notifies.
    if (fileChecked_ == value) return;
    fileChecked_ = value;
    // Counted before the event is raised, so a handler already sees the new count.
    ++t_checkChanges;
    static const std::string name = "FileChecked";
    PropertyChanged().Raise(this, name);
}

const std::shared_ptr<Platform::ICommand>& FileContentModelToDisplay::ViewFileCommand() const {
    // Gives the returned reference something lasting to refer to when the row has no commands.
    static const std::shared_ptr<Platform::ICommand> none;
    return commands_ ? commands_->ViewFile : none;
}

const std::shared_ptr<Platform::ICommand>& FileContentModelToDisplay::ViewFolderCommand() const {
    static const std::shared_ptr<Platform::ICommand> none;
    return commands_ ? commands_->ViewFolder : none;
}

} // namespace Velmora::Models
