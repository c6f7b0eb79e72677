#pragma once
#include "Platform/Mvvm/RelayCommand.h"

#include <memory>
#include <string>

namespace Velmora::Models {

// One row of the settings page's custom extension list.
class CustomExtensionModelToDisplay {
public:
    // The stored extension: a dot and the lower-cased entry (".jpg").
    std::string Extension;
    // Removes this row; the page passes the row itself as parameter.
    std::shared_ptr<Platform::ICommand> RemoveExtensionCommand;
};

} // namespace Velmora::Models
