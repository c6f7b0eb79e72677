#pragma once
#include "Views/Lists/MenuItemRoles.h"
#include "Views/Lists/ObservableListModel.h"

#include <QtQml/qqmlregistration.h>

namespace Velmora::Views {

// The select-by-folder menu entries.
// moc and the QML type registrar are shown the non-template base (see ObservableListModel).
#ifdef Q_MOC_RUN
class MenuItemListModel : public Velmora::Views::ObservableListModelBase {
#else
class MenuItemListModel : public ObservableListModel<MenuItemRoles> {
#endif
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the binding adapters.")

public:
    explicit MenuItemListModel(QObject* parent = nullptr) : ObservableListModel<MenuItemRoles>(parent) {}
    // Runs the entry's command with its folder path.
    Q_INVOKABLE void select(int row);
};

} // namespace Velmora::Views
