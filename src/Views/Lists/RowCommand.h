#pragma once
#include "Platform/Mvvm/RelayCommand.h"
#include "Views/Navigation/Guarded.h"

#include <any>
#include <memory>

namespace Velmora::Views {

// Runs a row's command from QML, guarded; a command the row does not have does nothing.
inline void RunRowCommand(const std::shared_ptr<Platform::ICommand>& command, std::any parameter) {
    Guarded([&] {
        if (command) command->Execute(parameter);
    });
}

} // namespace Velmora::Views
