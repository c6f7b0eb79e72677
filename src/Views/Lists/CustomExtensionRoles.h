/*
 * Gives QML one read-only value per row, the extension text. SetData() refuses every write and
 * RolesOf() maps no property to a role, in line with RowsNotify being false.
 */
#pragma once
#include "Models/CustomExtensionModelToDisplay.h"

#include <QHash>
#include <QList>
#include <QVariant>

#include <memory>
#include <string>

namespace Velmora::Views {

// Roles of a custom extension row for ObservableListModel.
struct CustomExtensionRoles {
    static constexpr bool RowsNotify = false;
    using Row = Models::CustomExtensionModelToDisplay;
    // Starts above Qt::UserRole to stay clear of Qt's built-in roles.
    enum Role { ExtensionRole = Qt::UserRole + 1 };
    static QHash<int, QByteArray> Names() { return {{ExtensionRole, "extension"}}; }
    static QVariant Data(const std::shared_ptr<Row>& row, int role) {
        if (!row || role != ExtensionRole) return {};
        return QString::fromStdString(row->Extension);
    }
    static bool SetData(const std::shared_ptr<Row>&, int, const QVariant&) { return false; }
    static QList<int> RolesOf(const std::string&) { return {}; }
};

} // namespace Velmora::Views
