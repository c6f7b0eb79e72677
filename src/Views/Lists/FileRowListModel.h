#pragma once
#include "Views/Lists/FileRowRoles.h"
#include "Views/Lists/ObservableListModel.h"

#include <QtQml/qqmlregistration.h>

namespace Velmora::Views {

// The duplicate result list: header and file rows, with the rows' open commands.
// moc and the QML type registrar are shown the non-template base (see ObservableListModel).
#ifdef Q_MOC_RUN
class FileRowListModel : public Velmora::Views::ObservableListModelBase {
#else
class FileRowListModel : public ObservableListModel<FileRowRoles> {
#endif
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the binding adapters.")

public:
    explicit FileRowListModel(QObject* parent = nullptr) : ObservableListModel<FileRowRoles>(parent) {}
    // The row's commands, given the row itself.
    Q_INVOKABLE void viewFile(int row);
    Q_INVOKABLE void viewFolder(int row);
};

} // namespace Velmora::Views
