#pragma once
#include "Views/Lists/EmptyFolderRowRoles.h"
#include "Views/Lists/ObservableListModel.h"

#include <QtQml/qqmlregistration.h>

namespace Velmora::Views {

// The empty-folder result list: header and folder rows, with the rows' open command.
class EmptyFolderRowListModel : public ObservableListModel<EmptyFolderRowRoles> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the binding adapters.")

public:
    explicit EmptyFolderRowListModel(QObject* parent = nullptr) : ObservableListModel<EmptyFolderRowRoles>(parent) {}
    Q_INVOKABLE void viewFolder(int row);
};

} // namespace Velmora::Views
