/*
 * Turns the program's local folder path into the QString the page shows.
 */
#include "Views/Pages/SupportPage.h"

#include "Shared/Utility.h"

namespace Velmora::Views {

QString SupportPage::logFolder() const { return QString::fromStdString(Shared::Utility::AppLocalFolderPath()); }

} // namespace Velmora::Views
