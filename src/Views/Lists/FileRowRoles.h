#pragma once
#include "Models/FileContentModelToDisplay.h"

#include <QHash>
#include <QList>
#include <QVariant>

#include <memory>
#include <string>

namespace Velmora::Views {

// Roles of a duplicate result row (header or file) for ObservableListModel.
struct FileRowRoles {
    static constexpr bool RowsNotify = true;
    using Row = Models::FileContentModelToDisplay;
    static Row::Changes& SharedRowChanges() { return Row::PropertyChanged(); }
    enum Role {
        NameRole = Qt::UserRole + 1,
        PathRole,
        SizeTextRole,      // FileSizeFormatConverter
        CreatedDateRole,
        IsHeaderRole,      // IsDuplicateSetCompleted
        SetCountRole,
        HeaderTextRole,    // SetCountStringConverter
        FileCheckedRole,   // two-way: written back by the row's check box
        ThumbnailRole,     // FileToImageConverter, as an image address
        TemplateRole,      // DataTemplateStyleSelector
    };
    static QHash<int, QByteArray> Names();
    static QVariant Data(const std::shared_ptr<Row>& row, int role);
    static bool SetData(const std::shared_ptr<Row>& row, int role, const QVariant& value);
    static QList<int> RolesOf(const std::string& propertyName);
};

} // namespace Velmora::Views
