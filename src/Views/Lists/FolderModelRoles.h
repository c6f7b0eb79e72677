#pragma once
#include "Models/FolderModel.h"

#include <QHash>
#include <QList>
#include <QVariant>

#include <memory>
#include <string>

namespace Velmora::Views {

// Roles of a chosen folder for ObservableListModel.
struct FolderModelRoles {
    static constexpr bool RowsNotify = false;
    using Row = Models::FolderModel;
    enum Role {
        FolderNameRole = Qt::UserRole + 1,
        FolderPathRole,
        FolderTokenRole,
        IsDeepScanEnabledRole, // two-way: written back by the row's check box
        ThumbnailRole,         // FolderToImageConverter, as an image address
    };
    static QHash<int, QByteArray> Names();
    static QVariant Data(const std::shared_ptr<Row>& row, int role);
    static bool SetData(const std::shared_ptr<Row>& row, int role, const QVariant& value);
    static QList<int> RolesOf(const std::string&) { return {}; }
};

} // namespace Velmora::Views
