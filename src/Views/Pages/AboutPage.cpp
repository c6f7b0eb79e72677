#include "Views/Pages/AboutPage.h"

#include "Interfaces/IContentDialogService.h"
#include "Platform/Launcher.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Resources.h"
#include "Platform/StoreContext.h"
#include "Shared/Constants.h"
#include "Shared/Utility.h"
#include "Tamsel/CoreWebService.h"
#include "Views/Navigation/Guarded.h"

#include <QDate>
#include <QPointer>

#include <stdexcept>

namespace Velmora::Views {

namespace {
std::shared_ptr<Services::IContentDialogService> Dialogs() {
    auto dialogs = Platform::Ioc::Default().GetRequiredService<Services::IContentDialogService>();
    return dialogs;
}
std::string Text(const char* key) { return Platform::Resources::GetString(key); }
} // namespace

AboutPage::AboutPage() {
    // The field starts as true, so this call does change it; left out, CheckUpdates_Click would
    // return at once on each click.
    SetUpdateCheckActive(false);
    copyrightText_ = QString::fromStdString(Text("CopyrightText"))
                         .replace(QLatin1String("{0}"), QString::number(QDate::currentDate().year()));
}

// Emits on a real change alone, so calling it again with the same value is harmless.
void AboutPage::SetUpdateCheckActive(bool value) {
    if (updateCheckActive_ == value) return;
    updateCheckActive_ = value;
    emit updateCheckActiveChanged();
}

Platform::FireAndForget AboutPage::CheckUpdates_Click() {
    using namespace Shared::Constants;
    // A second check while one runs would show a second dialog, which fails.
    if (updateCheckActive_) co_return;
    // Becomes null if the page is destroyed while the store or a dialog is awaited; after the
    // first co_await, use self and not this.
    QPointer<AboutPage> self(this);
    SetUpdateCheckActive(true);
    bool failed = false;
    try {
        auto store = Platform::StoreContext::GetDefault();
        auto updates = co_await store->GetAppAndOptionalStorePackageUpdatesAsync();
        auto dialogs = Dialogs();
        if (!updates.empty()) {
            dialogs->CreateDialog(Text(UPDATE_FOUND_TITLE_TEXT), Shared::Utility::okText(), Shared::Utility::cancelText(),
                                  Text(UPDATE_FOUND_DESC_TEXT));
            // Any answer but Primary ends the check without installing and does not count as a
            // failure.
            const auto result = co_await dialogs->CurrentContentDialog()->ShowAsync();
            if (result == Platform::ContentDialogResult::Primary)
                co_await store->RequestDownloadAndInstallStorePackageUpdatesAsync(updates);
        } else {
            dialogs->CreateSimpleDialog(Text(NO_UPDATES_FOUND_TITLE_TEXT), Shared::Utility::okText(),
                                        Text(NO_UPDATES_FOUND_DESC_TEXT));
            co_await dialogs->CurrentContentDialog()->ShowAsync();
        }
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the failure is only noted here and
        // its dialog is shown after the block.
        failed = true;
    }
    if (failed) {
        // A failure of this dialog itself escapes, after the ring has stopped.
        std::exception_ptr dialogFailure;
        try {
            auto dialogs = Dialogs();
            dialogs->CreateSimpleDialog(Text(UPDATE_CHECK_FAILED_TITLE_TEXT), Shared::Utility::okText(),
                                        Text(UPDATE_CHECK_FAILED_DESC_TEXT));
            co_await dialogs->CurrentContentDialog()->ShowAsync();
        } catch (...) {
            // Kept rather than rethrown here, so that the active state is reset before the
            // exception leaves the coroutine.
            dialogFailure = std::current_exception();
        }
        if (self) self->SetUpdateCheckActive(false);
        if (dialogFailure) std::rethrow_exception(dialogFailure);
    }
    // After a failed check this repeats the reset above, which the setter ignores.
    if (self) self->SetUpdateCheckActive(false);
}

Platform::FireAndForget AboutPage::CopyrightButton_Click() {
    co_await Tamsel::CoreWebService::LaunchUrlFromBrowser(Shared::Constants::WEBSITE_LINK());
}

bool AboutPage::copyrightLinkAvailable() const { return Platform::Launcher::IsAbsoluteUri(Shared::Constants::WEBSITE_LINK()); }

QString AboutPage::versionText() const {
    return QString::fromStdString(Text("VersionText")).replace(QLatin1String("{0}"), QString::fromStdString(Shared::Utility::VersionString()));
}

void AboutPage::checkUpdatesClicked() {
    Guarded([this] { CheckUpdates_Click(); });
}

void AboutPage::copyrightClicked() {
    Guarded([this] { CopyrightButton_Click(); });
}

} // namespace Velmora::Views
