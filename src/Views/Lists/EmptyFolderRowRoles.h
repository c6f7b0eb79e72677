#pragma once
#include "Models/FolderContentModelToDisplay.h"

#include <QHash>
#include <QList>
#include <QVariant>

#include <memory>
#include <string>

namespace Velmora::Views {

// Roles of an empty-folder result row (header or folder) for ObservableListModel.
struct EmptyFolderRowRoles {
    static constexpr bool RowsNotify = false;
    using Row = Models::FolderContentModelToDisplay;
    enum Role {
        NameRole = Qt::UserRole + 1,
        PathRole,
        CreatedDateRole,
        IsHeaderRole,    // FolderSerialCount > 0
        SerialCountRole,
        HeaderTextRole,  // SetCountStringConverter
        IsCheckedRole,   // two-way: written back by the row's check box
        ThumbnailRole,   // EmptyFolderImageConverter, as an image address
        TemplateRole,    // DataTemplateSelectorForEmptyFolders
    };
    static QHash<int, QByteArray> Names();
    static QVariant Data(const std::shared_ptr<Row>& row, int role);
    static bool SetData(const std::shared_ptr<Row>& row, int role, const QVariant& value);
    static QList<int> RolesOf(const std::string& propertyName);
};

} // namespace Velmora::Views
