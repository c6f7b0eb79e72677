#pragma once
#include "Interfaces/IChangesLogReader.h"
#include "Interfaces/IMessageDialogService.h"

#include <memory>

namespace Velmora::Services {

// Looks up each message's texts, has the dialog built, shows it and returns or acts on the
// answer. Keeps no state; every failure goes to the awaiting caller.
class MessageDialogService : public Interfaces::IMessageDialogService {
public:
    Platform::Task<Result> ShowDeletionWarningDialog() override;
    Platform::Task<Result> ShowNavigationWarningDialog() override;
    Platform::Task<void> ShowExcludedFolderAddedDialog() override;
    Platform::Task<Result> ShowNewScanSessionStartDialog() override;
    Platform::Task<void> ShowFilesBackedupDialog() override;
    Platform::Task<Result> ShowFilesDeletedDialog() override;
    Platform::Task<void> ShowRatingDialog() override;
    Platform::Task<void> ShowLogGeneratedDialog() override;
    Platform::Task<void> ShowSettingsBackedupDialog() override;
    Platform::Task<void> ShowSettingsRestoredDialog() override;
    Platform::Task<void> ShowSelectAFileDialog() override;
    Platform::Task<void> ShowUnhandledExceptionDialog() override;
    Platform::Task<void> ShowQWAdvertDialog() override;
    Platform::Task<void> ShowChangesLogDialog() override;
    Platform::Task<void> ShowExceptionRaisedDialog(std::string title, std::exception_ptr exception) override;
    Platform::Task<Result> ShowSameAppearanceWarningDialog() override;
    Platform::Task<Result> ShowDeletionWarningDialog(std::int32_t fileCount, bool permanent,
                                                     std::int32_t wholeSets) override;
    Platform::Task<void> ShowFilesDeletedCountDialog(std::int32_t fileCount) override;
    Platform::Task<void> ShowNoticeDialog(std::string title, std::string content) override;

    // Resolved anew at every read.
    std::shared_ptr<Interfaces::IChangesLogReader> ChangesLogReader() const;
};

} // namespace Velmora::Services
