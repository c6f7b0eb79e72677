#pragma once
#include "Views/Lists/EmptyFolderRowRoles.h"
#include "Views/Lists/ObservableListModel.h"

#include <QtQml/qqmlregistration.h>

namespace Velmora::Views {

// The empty-folder result list: header and folder rows, with the rows' open command.
// moc and the QML type registrar are shown the non-template base (see ObservableListModel).
#ifdef Q_MOC_RUN
class EmptyFolderRowListModel : public Velmora::Views::ObservableListModelBase {
#else
class EmptyFolderRowListModel : public ObservableListModel<EmptyFolderRowRoles> {
#endif
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the binding adapters.")

public:
    explicit EmptyFolderRowListModel(QObject* parent = nullptr) : ObservableListModel<EmptyFolderRowRoles>(parent) {}
    Q_INVOKABLE void viewFolder(int row);
};

} // namespace Velmora::Views
