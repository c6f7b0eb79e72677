#pragma once
#include "Views/Lists/CustomExtensionRoles.h"
#include "Views/Lists/ObservableListModel.h"

#include <QtQml/qqmlregistration.h>

namespace Velmora::Views {

// The settings page's custom extensions, each with its remove command.
class CustomExtensionListModel : public ObservableListModel<CustomExtensionRoles> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the binding adapters.")

public:
    explicit CustomExtensionListModel(QObject* parent = nullptr) : ObservableListModel<CustomExtensionRoles>(parent) {}
    // Runs the row's remove command with the row itself.
    Q_INVOKABLE void removeExtension(int row);
};

} // namespace Velmora::Views
