#pragma once
#include "Platform/Async/Task.h"
#include "Platform/Dialogs/ContentDialogResult.h"

#include <cstdint>
#include <exception>
#include <string>

namespace Velmora::Interfaces {

// One operation per message of the program. Operations returning a result complete with
// the user's choice; the others act on it themselves.
class IMessageDialogService {
public:
    using Result = Platform::ContentDialogResult;
    virtual ~IMessageDialogService() = default;
    virtual Platform::Task<Result> ShowDeletionWarningDialog() = 0;
    virtual Platform::Task<Result> ShowNavigationWarningDialog() = 0;
    virtual Platform::Task<void> ShowExcludedFolderAddedDialog() = 0;
    virtual Platform::Task<Result> ShowNewScanSessionStartDialog() = 0;
    virtual Platform::Task<void> ShowFilesBackedupDialog() = 0;
    virtual Platform::Task<Result> ShowFilesDeletedDialog() = 0;
    virtual Platform::Task<void> ShowRatingDialog() = 0;
    virtual Platform::Task<void> ShowLogGeneratedDialog() = 0;
    virtual Platform::Task<void> ShowSettingsBackedupDialog() = 0;
    virtual Platform::Task<void> ShowSettingsRestoredDialog() = 0;
    virtual Platform::Task<void> ShowSelectAFileDialog() = 0;
    virtual Platform::Task<void> ShowUnhandledExceptionDialog() = 0;
    virtual Platform::Task<void> ShowQWAdvertDialog() = 0;
    virtual Platform::Task<void> ShowChangesLogDialog() = 0;
    // Shows the exception's message text only (empty when it has none).
    virtual Platform::Task<void> ShowExceptionRaisedDialog(std::string title, std::exception_ptr exception) = 0;
    virtual Platform::Task<Result> ShowSameAppearanceWarningDialog() = 0;
    // The confirmation of deleting fileCount checked files, to the trash or permanently;
    // wholeSets sets have every file checked and lose every copy.
    virtual Platform::Task<Result> ShowDeletionWarningDialog(std::int32_t fileCount, bool permanent,
                                                             std::int32_t wholeSets) = 0;
    // The number of files deleted, without the rating question.
    virtual Platform::Task<void> ShowFilesDeletedCountDialog(std::int32_t fileCount) = 0;
    // A message with an OK button.
    virtual Platform::Task<void> ShowNoticeDialog(std::string title, std::string content) = 0;
};

} // namespace Velmora::Interfaces
