#include "Shared/EmptyFolderScanPageVMBase.h"

#include "Platform/Mvvm/ServiceCollection.h"

namespace Velmora::Shared {

std::shared_ptr<Interfaces::IFolderStorageContextService> EmptyFolderScanPageVMBase::FolderStorageContextService() const {
    return Platform::Ioc::Default().GetService<Interfaces::IFolderStorageContextService>();
}

} // namespace Velmora::Shared
