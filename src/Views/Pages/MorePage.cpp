/*
 * Opens one of three configured addresses in the browser when its button is clicked, and reports
 * to the markup which of them are absolute. The click coroutines use no state of the page.
 */
#include "Views/Pages/MorePage.h"

#include "Platform/Launcher.h"
#include "Shared/Constants.h"
#include "Tamsel/CoreWebService.h"
#include "Views/Navigation/Guarded.h"

namespace Velmora::Views {

using namespace Shared::Constants;

Platform::FireAndForget MorePage::GetAndroidVersionButton_Click() {
    co_await Tamsel::CoreWebService::LaunchUrlFromBrowser(ANDROID_VERSION_LINK());
}
Platform::FireAndForget MorePage::GetPDFEditorButton_Click() {
    co_await Tamsel::CoreWebService::LaunchUrlFromBrowser(QW_STORE_LINK());
}
// The maker's blog lives on its website.
Platform::FireAndForget MorePage::SeeBlogButton_Click() {
    co_await Tamsel::CoreWebService::LaunchUrlFromBrowser(WEBSITE_LINK());
}

// Each of these tests the same address that its click opens, so change both together. The
// properties are CONSTANT, so a later change of the address would not be announced to the markup.
bool MorePage::androidVersionAvailable() const { return Platform::Launcher::IsAbsoluteUri(ANDROID_VERSION_LINK()); }
bool MorePage::pdfEditorAvailable() const { return Platform::Launcher::IsAbsoluteUri(QW_STORE_LINK()); }
bool MorePage::blogAvailable() const { return Platform::Launcher::IsAbsoluteUri(WEBSITE_LINK()); }

void MorePage::getAndroidVersionClicked() {
    Guarded([this] { GetAndroidVersionButton_Click(); });
}
void MorePage::getPDFEditorClicked() {
    Guarded([this] { GetPDFEditorButton_Click(); });
}
void MorePage::seeBlogClicked() {
    Guarded([this] { SeeBlogButton_Click(); });
}

} // namespace Velmora::Views
