#pragma once
#include "Interfaces/ICustomExtensionContextService.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/QueryOptions.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velmora::Interfaces {

// One kind of duplicate scan: builds the file-query options of its kind.
class IScanComponentService {
public:
    virtual ~IScanComponentService() = default;
    // New options (extensions, deep, indexer when available, size prefetch). Empties the
    // folder-access list, so every earlier token stops resolving.
    virtual std::shared_ptr<Platform::Storage::QueryOptions> InitializeComponents() = 0;

protected:
    // The steps every kind shares once its extension list is built.
    static std::shared_ptr<Platform::Storage::QueryOptions> CreateQueryOptions(std::vector<std::string> extensions) {
        using namespace Platform::Storage;
        auto options = std::make_shared<QueryOptions>(CommonFileQuery::DefaultQuery, std::move(extensions));
        options->SetFolderDepth(FolderDepth::Deep);
        options->SetIndexerOption(IndexerOption::UseIndexerWhenAvailable);
        options->SetPropertyPrefetch(PropertyPrefetchOptions::BasicProperties, {"System.Size"});
        FutureAccessList::Clear();
        return options;
    }

    // The stored custom extensions, read afresh, exactly as stored and in the store's order.
    static std::vector<std::string> StoredCustomExtensions() {
        auto service = Platform::Ioc::Default().GetService<ICustomExtensionContextService>();
        if (!service) throw std::runtime_error("The custom extension service is not registered.");
        std::vector<std::string> extensions;
        for (const auto& model : service->GetCustomExtensions()) {
            if (model.Extension) extensions.push_back(*model.Extension);
        }
        return extensions;
    }
};

} // namespace Velmora::Interfaces
