/*
 * Holds the one shared messenger, built on the first call to Default.
 */
#include "Platform/Mvvm/Messenger.h"

namespace Velmora::Platform {

WeakReferenceMessenger& WeakReferenceMessenger::Default() {
    static WeakReferenceMessenger instance;
    return instance;
}

} // namespace Velmora::Platform
