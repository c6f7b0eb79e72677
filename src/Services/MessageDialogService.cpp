/*
 * Builds message boxes through the content dialog service, shows them, and returns the answer or
 * acts on it. Building and showing are separate steps joined only by the service's current dialog,
 * so a method creates its dialog first and awaits ShowCurrent straight after; a dialog built in
 * between would be shown instead. Fixed texts are looked up by resource key, and plain one- and
 * two-button boxes share the helpers below. Boxes with three buttons or composed content call the
 * service directly. The rating and promotion dialogs also store a setting, depending on the
 * answer.
 */
#include "Services/MessageDialogService.h"

#include "Interfaces/IContentDialogService.h"
#include "Platform/Launcher.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Preferences.h"
#include "Shared/Constants.h"
#include "Shared/CoreAppSettings.h"
#include "Shared/Utility.h"

namespace Velmora::Services {

using Platform::ContentDialogResult;
using Platform::Ioc;
using Platform::Task;
using Shared::Utility;
namespace C = Shared::Constants;

namespace {

// Looked up again on each call: the create call and the later ShowCurrent rely on getting the same
// service instance, since the built dialog is passed between them only through it.
std::shared_ptr<IContentDialogService> Dialogs() { return Ioc::Default().GetService<IContentDialogService>(); }

// Shows the dialog built last and waits for the answer.
Task<ContentDialogResult> ShowCurrent() { co_return co_await Dialogs()->CurrentContentDialog()->ShowAsync(); }

// The title is finished text, while the content is a resource key still to be looked up. The
// strings are taken by value so that they live in the coroutine frame and stay valid across its
// suspension.
Task<ContentDialogResult> ShowSimple(std::string title, std::string contentKey) {
    const auto content = Utility::GetResourceString(contentKey);
    Dialogs()->CreateSimpleDialog(title, Utility::okText(), content);
    co_return co_await ShowCurrent();
}

// Callers choose only the first button's text; the other one is always cancel. As in ShowSimple,
// only the content is given as a resource key.
Task<ContentDialogResult> ShowTwoButtons(std::string title, std::string primary, std::string contentKey) {
    const auto content = Utility::GetResourceString(contentKey);
    Dialogs()->CreateDialog(title, primary, Utility::cancelText(), content);
    co_return co_await ShowCurrent();
}

// An exception_ptr gives no direct access to its exception, so it is rethrown and caught here. A
// null pointer, or a thrown object not derived from std::exception, gives an empty text.
std::string MessageOf(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

} // namespace

Task<ContentDialogResult> MessageDialogService::ShowDeletionWarningDialog() {
    co_return co_await ShowTwoButtons(Utility::warningText(), Utility::okText(), C::RECHECK_FILES_TEXT);
}

Task<ContentDialogResult> MessageDialogService::ShowNavigationWarningDialog() {
    co_return co_await ShowTwoButtons(Utility::warningText(), Utility::yesText(), C::DATA_LOST_TEXT);
}

Task<void> MessageDialogService::ShowExcludedFolderAddedDialog() {
    co_await ShowSimple(Utility::noticeText(), C::EXCLUDED_FOLDER_ADDED_TEXT);
}

Task<ContentDialogResult> MessageDialogService::ShowNewScanSessionStartDialog() {
    co_return co_await ShowTwoButtons(Utility::warningText(), Utility::okText(), C::DATA_WILL_BE_LOST_TEXT);
}

Task<void> MessageDialogService::ShowFilesBackedupDialog() {
    co_await ShowSimple(Utility::successText(), C::BACKUP_DONE_TEXT);
}

// Besides reporting success this puts a yes-or-cancel question, so the answer goes back to the
// caller, which has to act on it.
Task<ContentDialogResult> MessageDialogService::ShowFilesDeletedDialog() {
    co_return co_await ShowTwoButtons(Utility::successText(), Utility::yesText(), C::DELETION_DONE_TEXT);
}

// Both the first button and "already rated" end with the rated flag set, but only the first opens
// the review page. Any other answer writes nothing, so the flag keeps its value.
Task<void> MessageDialogService::ShowRatingDialog() {
    const auto rated = Utility::GetResourceString(C::ALREADY_RATED_TEXT);
    const auto content = Utility::GetResourceString(C::HIGH_FIVE_TEXT);
    Dialogs()->CreateDialogAllButtons(Utility::heyThereText(), Utility::sureText(), rated, Utility::cancelText(),
                                      content);
    const auto answer = co_await ShowCurrent();
    if (answer == ContentDialogResult::Primary) {
        // Stored only once the review page has been handed over.
        co_await Platform::Launcher::LaunchUriAsync(C::APP_REVIEW_LINK());
        Shared::CoreAppSettings::SetUserRated(true);
    } else if (answer == ContentDialogResult::Secondary) {
        Shared::CoreAppSettings::SetUserRated(true);
    }
}

Task<void> MessageDialogService::ShowLogGeneratedDialog() {
    co_await ShowSimple(Utility::successText(), C::LOG_GENERATED_TEXT);
}

Task<void> MessageDialogService::ShowSettingsBackedupDialog() {
    co_await ShowSimple(Utility::successText(), C::SETTINGS_BACKEDUP_SUCCESSFULLY);
}

Task<void> MessageDialogService::ShowSettingsRestoredDialog() {
    co_await ShowSimple(Utility::successText(), C::SETTINGS_RESTORED_SUCCESSFULLY);
}

Task<void> MessageDialogService::ShowSelectAFileDialog() { co_await ShowSimple(std::string(), C::SELECT_FILES_TEXT); }

Task<void> MessageDialogService::ShowUnhandledExceptionDialog() {
    co_await ShowSimple(Utility::GetResourceString(C::UNEXPECTED_ERROR_TITLE_TEXT),
                        C::UNEXPECTED_ERROR_DESCRIPTION_TEXT);
}

// Declining writes nothing, so the shown flag is set only by accepting.
Task<void> MessageDialogService::ShowQWAdvertDialog() {
    const auto answer = co_await ShowTwoButtons(Utility::GetResourceString(C::QWADVERT_TEXT), Utility::okText(),
                                                C::QWADVERT_DESC_TEXT);
    if (answer == ContentDialogResult::Primary) {
        // Stored only once the store page has been handed over, so a failed launch offers
        // the promotion again.
        co_await Platform::Launcher::LaunchUriAsync(C::QW_STORE_LINK());
        Platform::Preferences::SetBool(Shared::CoreAppSettings::QWAdvertShownKey, true);
    }
}

// Loading has to finish before the version and changes are read, and the three lookups rely on one
// reader instance. Each change ends with a newline, so "A" and "B" become "A\nB\n"; without
// changes the body is empty, and without a version the title ends after "in ".
Task<void> MessageDialogService::ShowChangesLogDialog() {
    co_await ChangesLogReader()->LoadChangeLogContent();
    const auto version = ChangesLogReader()->GetVersionString();
    const auto changes = ChangesLogReader()->GetChanges();
    std::string content;
    if (changes)
        for (const auto& change : *changes) content += change + "\n";
    Dialogs()->CreateSimpleDialog("Changes in " + version.value_or(std::string()), Utility::okText(), content);
    co_await ShowCurrent();
}

// The body is the exception's own message, unlocalised, and is empty when there is none to
// extract.
Task<void> MessageDialogService::ShowExceptionRaisedDialog(std::string title, std::exception_ptr exception) {
    Dialogs()->CreateSimpleDialog(title, Utility::okText(), MessageOf(exception));
    co_await ShowCurrent();
}

Task<ContentDialogResult> MessageDialogService::ShowSameAppearanceWarningDialog() {
    // The close button carries "don't remind me": the caller stores that preference when the
    // answer is None. The secondary button keeps the choice as OK does and only lets the
    // warning come again, so it says that rather than "Cancel".
    const auto dontRemind = Utility::GetResourceString(C::DONT_REMIND_TEXT);
    const auto remindNextTime = Utility::GetResourceString(C::REMIND_NEXT_TIME_TEXT);
    const auto content = Utility::GetResourceString(C::SAME_APPEARANCE_WARNING_DESC_TEXT);
    Dialogs()->CreateDialogAllButtons("\u26A0 " + Utility::warningText(), Utility::okText(), remindNextTime,
                                      dontRemind, content);
    co_return co_await ShowCurrent();
}

// Only asks; the deletion itself is up to the caller, based on the answer. With fileCount 3,
// permanent false and wholeSets 1, the body is the trash text formatted with "3", a blank line,
// then the whole-sets text formatted with "1".
Task<ContentDialogResult> MessageDialogService::ShowDeletionWarningDialog(std::int32_t fileCount, bool permanent,
                                                                          std::int32_t wholeSets) {
    const std::vector<std::string> files{std::to_string(fileCount)};
    const std::vector<std::string> sets{std::to_string(wholeSets)};
    auto content = Utility::FormatResourceString(
        permanent ? C::DELETE_PERMANENTLY_CONFIRM_TEXT : C::DELETE_TO_TRASH_CONFIRM_TEXT, files);
    // A count of zero or less leaves the extra paragraph out.
    if (wholeSets > 0) content += "\n\n" + Utility::FormatResourceString(C::WHOLE_SETS_CHECKED_TEXT, sets);
    Dialogs()->CreateDialog(Utility::warningText(), Utility::okText(), Utility::cancelText(), content);
    co_return co_await ShowCurrent();
}

Task<void> MessageDialogService::ShowFilesDeletedCountDialog(std::int32_t fileCount) {
    const std::vector<std::string> files{std::to_string(fileCount)};
    Dialogs()->CreateSimpleDialog(Utility::successText(), Utility::okText(),
                                  Utility::FormatResourceString(C::FILES_DELETED_COUNT_TEXT, files));
    co_await ShowCurrent();
}

// Both strings are displayed as given, so callers must pass finished text, not resource keys.
Task<void> MessageDialogService::ShowNoticeDialog(std::string title, std::string content) {
    Dialogs()->CreateSimpleDialog(title, Utility::okText(), content);
    co_await ShowCurrent();
}

std::shared_ptr<Interfaces::IChangesLogReader> MessageDialogService::ChangesLogReader() const {
    return Ioc::Default().GetService<Interfaces::IChangesLogReader>();
}

} // namespace Velmora::Services
