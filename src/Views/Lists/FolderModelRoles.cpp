/*
 * Translates a chosen folder into the values QML reads by role name. Texts and the deep-scan flag
 * come straight from the row, the thumbnail through a converter, and the flag alone can be written
 * back.
 */
#include "Views/Lists/FolderModelRoles.h"

#include "Converters/FolderToImageConverter.h"
#include "Converters/ThumbnailRequest.h"
#include "Views/Thumbnails/ThumbnailUrl.h"

namespace Velmora::Views {

QHash<int, QByteArray> FolderModelRoles::Names() {
    return {{FolderNameRole, "folderName"},
            {FolderPathRole, "folderPath"},
            {FolderTokenRole, "folderToken"},
            {IsDeepScanEnabledRole, "isDeepScanEnabled"},
            {ThumbnailRole, "thumbnail"}};
}

QVariant FolderModelRoles::Data(const std::shared_ptr<Row>& row, int role) {
    if (!row) return {};
    switch (role) {
    case FolderNameRole: return QString::fromStdString(row->FolderName);
    case FolderPathRole: return QString::fromStdString(row->FolderPath);
    case FolderTokenRole: return QString::fromStdString(row->FolderToken);
    case IsDeepScanEnabledRole: return row->IsDeepScanEnabled;
    case ThumbnailRole:
        // The converter is given the row's Folder member, not the row itself, and its result must
        // be a ThumbnailRequest or the cast throws.
        return ThumbnailUrl::From(std::any_cast<Converters::ThumbnailRequest>(
            Converters::FolderToImageConverter().Convert(row->Folder, typeid(void), {}, {})));
    default: return {};
    }
}

bool FolderModelRoles::SetData(const std::shared_ptr<Row>& row, int role, const QVariant& value) {
    // False tells the caller that nothing was stored.
    if (!row || role != IsDeepScanEnabledRole) return false;
    row->IsDeepScanEnabled = value.toBool();
    return true;
}

} // namespace Velmora::Views
