#pragma once
#include "Views/Lists/FolderModelRoles.h"
#include "Views/Lists/ObservableListModel.h"

#include <QtQml/qqmlregistration.h>

namespace Velmora::Views {

// The chosen folders, with each folder's remove and open commands.
// moc and the QML type registrar are shown the non-template base (see ObservableListModel).
#ifdef Q_MOC_RUN
class FolderListModel : public Velmora::Views::ObservableListModelBase {
#else
class FolderListModel : public ObservableListModel<FolderModelRoles> {
#endif
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the binding adapters.")

public:
    explicit FolderListModel(QObject* parent = nullptr) : ObservableListModel<FolderModelRoles>(parent) {}
    Q_INVOKABLE void removeFolder(int row);
    Q_INVOKABLE void viewFolder(int row);
};

} // namespace Velmora::Views
