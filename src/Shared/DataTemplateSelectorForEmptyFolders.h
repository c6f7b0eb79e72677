#pragma once
#include "Models/FolderContentModelToDisplay.h"

#include <memory>
#include <string>

namespace Velmora::Shared {

// Chooses the template of an empty-folder result row: the separator for a numbered header
// row, the folder template otherwise.
class DataTemplateSelectorForEmptyFolders {
public:
    std::string EmptyFolderTemplate = "EmptyFolderTemplate";
    std::string SeparatorTemplate = "SeparatorTemplate";

    const std::string& SelectTemplateCore(const std::shared_ptr<Models::FolderContentModelToDisplay>& item) const;
};

} // namespace Velmora::Shared
