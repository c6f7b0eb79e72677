/*
 * Fills the page from two independent sources: the constructor starts an asynchronous read of the
 * change log, and navigation supplies the version. Each announces its own change, so either may
 * come first. The two buttons run their coroutines through Guarded.
 */
#include "Views/Pages/WhatsNewPage.h"

#include "Interfaces/IChangesLogReader.h"
#include "Platform/Launcher.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Shared/Constants.h"
#include "Shared/CoreAppSettings.h"
#include "Shared/Utility.h"
#include "Tamsel/CoreWebService.h"
#include "Views/Navigation/Frame.h"
#include "Views/Navigation/Guarded.h"

#include <QPointer>

#include <stdexcept>

namespace Velmora::Views {

WhatsNewPage::WhatsNewPage() { LoadChanges(); }

Platform::FireAndForget WhatsNewPage::LoadChanges() {
    // The page can be destroyed while the log is being read; the QPointer then turns null, and the
    // check after the await ends the coroutine before it touches a member.
    QPointer<WhatsNewPage> self(this);
    auto reader = Platform::Ioc::Default().GetService<Interfaces::IChangesLogReader>();
    if (!reader) co_return;
    co_await reader->LoadChangeLogContent();
    if (!self) co_return;
    QStringList changes;
    // value_or returns a vector of its own, which lives until the loop ends; a reader without
    // changes gives an empty list.
    for (const auto& change : reader->GetChanges().value_or(std::vector<std::string>{}))
        changes.append(QString::fromStdString(change));
    self->changes_ = changes;
    emit self->changesChanged();
}

void WhatsNewPage::OnNavigatedTo(const std::any& parameter) {
    Page::OnNavigatedTo(parameter);
    // The pointer form of any_cast gives null instead of throwing, so a missing parameter, one of
    // another type and an empty string all fall back to the program's own version.
    const auto* text = std::any_cast<std::string>(&parameter);
    _version = text && !text->empty() ? *text : Shared::Utility::VersionString();
    emit versionChanged();
}

Platform::FireAndForget WhatsNewPage::ContinueButton_Click() {
    // The version is recorded first, so it is kept even when the navigation fails.
    if (!_version.empty()) Shared::CoreAppSettings::SetLastSeenVersion(_version);
    if (!frame()) throw std::logic_error("The what's-new page is not in a frame.");
    frame()->Navigate("MainPage");
    co_return;
}

Platform::FireAndForget WhatsNewPage::LearnMoreButton_Click() {
    co_await Tamsel::CoreWebService::LaunchUrlFromBrowser(Shared::Constants::SIMILAR_SCAN_KB_LINK());
}

// Tests the same link that LearnMoreButton_Click opens.
bool WhatsNewPage::learnMoreAvailable() const {
    return Platform::Launcher::IsAbsoluteUri(Shared::Constants::SIMILAR_SCAN_KB_LINK());
}

void WhatsNewPage::continueClicked() {
    Guarded([this] { ContinueButton_Click(); });
}

void WhatsNewPage::learnMoreClicked() {
    Guarded([this] { LearnMoreButton_Click(); });
}

} // namespace Velmora::Views
