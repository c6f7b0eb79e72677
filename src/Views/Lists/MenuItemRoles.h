/*
 * Maps a menu entry's two text fields to the names and values a QML list reads, with no way to
 * write them back.
 */
#pragma once
#include "Models/MenuFlyoutItemModel.h"

#include <QHash>
#include <QList>
#include <QVariant>

#include <memory>
#include <string>

namespace Velmora::Views {

// Roles of a select-by-folder menu entry for ObservableListModel.
struct MenuItemRoles {
    // The model therefore subscribes to no row, and a field changed later is not announced to
    // views.
    static constexpr bool RowsNotify = false;
    using Row = Models::MenuFlyoutItemModel;
    // Starting past Qt::UserRole keeps clear of Qt's built-in roles.
    enum Role { FolderPathRole = Qt::UserRole + 1, FolderNameRole };
    static QHash<int, QByteArray> Names() { return {{FolderPathRole, "folderPath"}, {FolderNameRole, "folderName"}}; }
    static QVariant Data(const std::shared_ptr<Row>& row, int role) {
        if (!row) return {};
        if (role == FolderPathRole) return QString::fromStdString(row->FolderPath);
        if (role == FolderNameRole) return QString::fromStdString(row->FolderName);
        return {};
    }
    static bool SetData(const std::shared_ptr<Row>&, int, const QVariant&) { return false; }
    static QList<int> RolesOf(const std::string&) { return {}; }
};

} // namespace Velmora::Views
