#include "Views/Navigation/PageRegistry.h"

#include "Views/Pages/EmptyFolderScanPage.h"
#include "Views/Pages/ScanDuplicatesPage.h"

namespace Velmora::Views {

// One line per page type: its name as the navigation uses it, its markup and its class.
void RegisterPages() {
    PageRegistry::Register<ScanDuplicatesPage>("ScanDuplicatesPage", QUrl(QStringLiteral("qrc:/Velmora/Views/ScanDuplicatesPage.qml")));
    PageRegistry::Register<EmptyFolderScanPage>("EmptyFolderScanPage", QUrl(QStringLiteral("qrc:/Velmora/Views/EmptyFolderScanPage.qml")));
}

} // namespace Velmora::Views
