/*
 * Fetches the folder storage service from the default container, which must have it registered
 * before the first call.
 */
#include "Shared/EmptyFolderScanPageVMBase.h"

#include "Platform/Mvvm/ServiceCollection.h"

namespace Velmora::Shared {

std::shared_ptr<Interfaces::IFolderStorageContextService> EmptyFolderScanPageVMBase::FolderStorageContextService() const {
    return Platform::Ioc::Default().GetRequiredService<Interfaces::IFolderStorageContextService>();
}

} // namespace Velmora::Shared
