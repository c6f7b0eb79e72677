#pragma once
#include "DataModel/Model/CustomExtensionModel.h"

#include <string>
#include <vector>

namespace Velmora::Interfaces {

// The user's own file extensions for the custom and all-kinds scans.
class ICustomExtensionContextService {
public:
    virtual ~ICustomExtensionContextService() = default;
    virtual bool AddCustomExtensions(std::vector<DataModel::Model::CustomExtensionModel>& models) = 0;
    virtual std::vector<DataModel::Model::CustomExtensionModel> GetCustomExtensions() = 0;
    virtual bool RemoveCustomExtension(const std::string& extension) = 0;
};

} // namespace Velmora::Interfaces
