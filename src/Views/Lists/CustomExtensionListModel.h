#pragma once
#include "Views/Lists/CustomExtensionRoles.h"
#include "Views/Lists/ObservableListModel.h"

#include <QtQml/qqmlregistration.h>

namespace Velmora::Views {

// The settings page's custom extensions, each with its remove command.
// moc and the QML type registrar are shown the non-template base (see ObservableListModel).
#ifdef Q_MOC_RUN
class CustomExtensionListModel : public Velmora::Views::ObservableListModelBase {
#else
class CustomExtensionListModel : public ObservableListModel<CustomExtensionRoles> {
#endif
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the binding adapters.")

public:
    explicit CustomExtensionListModel(QObject* parent = nullptr) : ObservableListModel<CustomExtensionRoles>(parent) {}
    // Runs the row's remove command with the row itself.
    Q_INVOKABLE void removeExtension(int row);
};

} // namespace Velmora::Views
