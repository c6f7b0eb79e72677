/*
 * Translates a duplicate result row into the values QML reads by role name, and takes the check
 * box state back. Data() reads plain fields directly and sends size, header text and thumbnail
 * through converters. SetData() accepts the checked role alone, and RolesOf() tells which role a
 * changed row property affects. A new role needs a name in Names() and a case in Data().
 */
#include "Views/Lists/FileRowRoles.h"

#include "Converters/FileSizeFormatConverter.h"
#include "Converters/FileToImageConverter.h"
#include "Converters/SetCountStringConverter.h"
#include "Converters/ThumbnailRequest.h"
#include "Shared/DataTemplateStyleSelector.h"
#include "Views/Thumbnails/ThumbnailUrl.h"

namespace Velmora::Views {

namespace {
QString Text(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or("")); }
template <typename Converter>
std::any Convert(const std::any& value) {
    // Creates a converter for each call and returns its untyped result. The caller must cast to
    // the exact type the converter yields, or std::any_cast throws.
    return Converter().Convert(value, typeid(void), {}, {});
}
} // namespace

QHash<int, QByteArray> FileRowRoles::Names() {
    return {{NameRole, "name"},           {PathRole, "path"},         {SizeTextRole, "sizeText"},
            {CreatedDateRole, "createdDate"}, {IsHeaderRole, "isHeader"}, {SetCountRole, "setCount"},
            {HeaderTextRole, "headerText"}, {FileCheckedRole, "fileChecked"}, {ThumbnailRole, "thumbnail"},
            {TemplateRole, "template"}};
}

QVariant FileRowRoles::Data(const std::shared_ptr<Row>& row, int role) {
    if (!row) return {};
    switch (role) {
    case NameRole: return Text(row->Name());
    case PathRole: return Text(row->Path());
    case SizeTextRole:
        return QString::fromStdString(std::any_cast<std::string>(Convert<Converters::FileSizeFormatConverter>(row->FileSize)));
    case CreatedDateRole: return Text(row->CreatedDate);
    // Here a flag on the row marks the header, not the set count.
    case IsHeaderRole: return row->IsDuplicateSetCompleted;
    case SetCountRole: return row->DuplicateSetCount;
    case HeaderTextRole:
        return QString::fromStdString(
            std::any_cast<std::string>(Convert<Converters::SetCountStringConverter>(row->DuplicateSetCount)));
    case FileCheckedRole: return row->FileChecked();
    case ThumbnailRole:
        return ThumbnailUrl::From(std::any_cast<Converters::ThumbnailRequest>(Convert<Converters::FileToImageConverter>(row)));
    case TemplateRole: {
        static const Shared::DataTemplateStyleSelector selector;
        return QString::fromStdString(selector.SelectTemplateCore(row));
    }
    default: return {};
    }
}

bool FileRowRoles::SetData(const std::shared_ptr<Row>& row, int role, const QVariant& value) {
    if (!row || role != FileCheckedRole) return false;
    // Goes through the row's setter, as the checked state is not a plain field here.
    row->SetFileChecked(value.toBool());
    return true;
}

QList<int> FileRowRoles::RolesOf(const std::string& propertyName) {
    // The match is exact and case-sensitive, so the text must equal the property name the row
    // reports; other names yield no role.
    if (propertyName == "FileChecked") return {FileCheckedRole};
    return {};
}

} // namespace Velmora::Views
