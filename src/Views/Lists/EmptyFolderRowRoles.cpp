/*
 * Translates an empty-folder result row into the values QML reads by role name. Names() publishes
 * the role names and Data() computes each value on request, some straight from the row and others
 * through converters or the template selector. The checked state alone can be written back,
 * through SetData(). A new role needs both a name in Names() and a case in Data().
 */
#include "Views/Lists/EmptyFolderRowRoles.h"

#include "Converters/EmptyFolderImageConverter.h"
#include "Converters/SetCountStringConverter.h"
#include "Converters/ThumbnailRequest.h"
#include "Shared/DataTemplateSelectorForEmptyFolders.h"
#include "Views/Thumbnails/ThumbnailUrl.h"

namespace Velmora::Views {

namespace {
// A missing text becomes an empty string, so QML gets a string either way.
QString Text(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or("")); }
} // namespace

QHash<int, QByteArray> EmptyFolderRowRoles::Names() {
    return {{NameRole, "name"},         {PathRole, "path"},           {CreatedDateRole, "createdDate"},
            {IsHeaderRole, "isHeader"}, {SerialCountRole, "serialCount"}, {HeaderTextRole, "headerText"},
            {IsCheckedRole, "isChecked"}, {ThumbnailRole, "thumbnail"},   {TemplateRole, "template"}};
}

QVariant EmptyFolderRowRoles::Data(const std::shared_ptr<Row>& row, int role) {
    if (!row) return {};
    switch (role) {
    case NameRole: return Text(row->Name);
    case PathRole: return Text(row->Path);
    case CreatedDateRole: return Text(row->CreatedDate);
    // The count doubles as the row's kind: 3 makes it a header, 0 a folder row.
    case IsHeaderRole: return row->FolderSerialCount > 0;
    case SerialCountRole: return row->FolderSerialCount;
    case HeaderTextRole:
        // The converter returns a std::any; the cast throws std::bad_any_cast if it holds anything
        // but a std::string.
        return QString::fromStdString(std::any_cast<std::string>(
            Converters::SetCountStringConverter().Convert(row->FolderSerialCount, typeid(void), {}, {})));
    case IsCheckedRole: return row->IsChecked;
    case ThumbnailRole:
        return ThumbnailUrl::From(std::any_cast<Converters::ThumbnailRequest>(
            Converters::EmptyFolderImageConverter().Convert(row, typeid(void), {}, {})));
    case TemplateRole: {
        // Built on first use and shared by all later calls.
        static const Shared::DataTemplateSelectorForEmptyFolders selector;
        return QString::fromStdString(selector.SelectTemplateCore(row));
    }
    default: return {};
    }
}

bool EmptyFolderRowRoles::SetData(const std::shared_ptr<Row>& row, int role, const QVariant& value) {
    if (!row || role != IsCheckedRole) return false;
    // The row does not notify; the check box already shows the new state.
    row->IsChecked = value.toBool();
    return true;
}

QList<int> EmptyFolderRowRoles::RolesOf(const std::string&) { return {}; }

} // namespace Velmora::Views
