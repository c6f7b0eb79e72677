/*
 * Looks up the file storage context service in the default container, keeping no copy in the view
 * model.
 */
#include "Shared/ScanDuplicatesPageVMBase.h"

#include "Platform/Mvvm/ServiceCollection.h"

namespace Velmora::Shared {

std::shared_ptr<Interfaces::IFileStorageContextService> ScanDuplicatesPageVMBase::FileStorageContextService() const {
    return Platform::Ioc::Default().GetService<Interfaces::IFileStorageContextService>();
}

} // namespace Velmora::Shared
