/*
 * Fills the registry through which a page type name leads to a page object and its markup.
 * RegisterPages has to run before a navigation by name, and the names must match those in
 * MainPage's menu letter for letter.
 */
#include "Views/Navigation/PageRegistry.h"
#include "Views/Pages/AboutPage.h"
#include "Views/Pages/EmptyFolderScanPage.h"
#include "Views/Pages/MainPage.h"
#include "Views/Pages/MorePage.h"
#include "Views/Pages/ScanDuplicatesPage.h"
#include "Views/Pages/SettingsPage.h"
#include "Views/Pages/SupportPage.h"
#include "Views/Pages/WhatsNewPage.h"

namespace Velmora::Views {

namespace {
// Builds the resource address from the bare name: "MainPage" gives MainPage.qml under
// qrc:/Velmora/Views, so a markup file has to be named after its page type.
QUrl Markup(const char* name) { return QUrl(QStringLiteral("qrc:/Velmora/Views/%1.qml").arg(QLatin1String(name))); }
} // namespace

// One line per page type: its name as the navigation uses it, its class and its markup.
void RegisterPages() {
    PageRegistry::Register<WhatsNewPage>("WhatsNewPage", Markup("WhatsNewPage"));
    PageRegistry::Register<MainPage>("MainPage", Markup("MainPage"));
    PageRegistry::Register<AboutPage>("AboutPage", Markup("AboutPage"));
    PageRegistry::Register<MorePage>("MorePage", Markup("MorePage"));
    PageRegistry::Register<SupportPage>("SupportPage", Markup("SupportPage"));
    PageRegistry::Register<SettingsPage>("SettingsPage", Markup("SettingsPage"));
    PageRegistry::Register<ScanDuplicatesPage>("ScanDuplicatesPage", Markup("ScanDuplicatesPage"));
    PageRegistry::Register<EmptyFolderScanPage>("EmptyFolderScanPage", Markup("EmptyFolderScanPage"));
}

} // namespace Velmora::Views
