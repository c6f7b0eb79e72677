/*
 * Checks the data store at start-up and reports problems through a callback that the caller
 * supplies. Prepare returns true only after a check that finds no problem, either the first one or
 * the one that follows moving the file aside.
 */
#include "App/StartupStore.h"

#include "Platform/Log.h"
#include "Services/DBContextService.h"
#include "Shared/Constants.h"
#include "Shared/Utility.h"

namespace Velmora::App {

using Services::DBContextService;
using Shared::Utility;
namespace C = Shared::Constants;

bool StartupStore::Prepare(const Ask& ask) {
    auto problem = DBContextService::CheckStore();
    if (!problem) return true;
    Platform::Log::Error("The data store cannot be used: " + Platform::Log::Escaped(problem->Path) + ": " +
                         Platform::Log::Escaped(problem->Reason));
    const auto title = Utility::GetResourceString(C::STORE_DAMAGED_TITLE_TEXT);
    const auto quit = Utility::GetResourceString(C::STORE_QUIT_TEXT);
    // Quit is the only button here, so the answer is not looked at.
    if (!problem->CanMoveAside) {
        ask(title, Utility::FormatResourceString(C::STORE_FOLDER_NOT_WRITABLE_TEXT, {problem->Path, problem->Reason}), {quit});
        return false;
    }
    const auto answer = ask(title, Utility::FormatResourceString(C::STORE_DAMAGED_TEXT, {problem->Path, problem->Reason}),
                            {Utility::GetResourceString(C::STORE_MOVE_ASIDE_TEXT), quit});
    // Index 0 is the move-aside button; quit gives 1 and a closed window -1, and both end the
    // launch without moving the file.
    if (answer != 0) {
        Platform::Log::Information("The user chose to quit rather than move the data file aside.");
        return false;
    }
    try {
        DBContextService::MoveStoreAside();
    } catch (const std::exception& e) {
        Platform::Log::Error(Platform::Log::Escaped(e.what()));
        ask(title, Utility::FormatResourceString(C::STORE_DAMAGED_TEXT, {problem->Path, e.what()}), {quit});
        return false;
    }
    // A successful move does not prove that a new store can be used in its place, so the check
    // runs again. A second failure offers only quit, which keeps this from going round in a loop.
    if (auto again = DBContextService::CheckStore()) {
        Platform::Log::Error("The new data store cannot be used either: " + Platform::Log::Escaped(again->Reason));
        ask(title, Utility::FormatResourceString(C::STORE_DAMAGED_TEXT, {again->Path, again->Reason}), {quit});
        return false;
    }
    return true;
}

} // namespace Velmora::App
