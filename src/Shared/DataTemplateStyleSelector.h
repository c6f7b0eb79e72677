#pragma once
#include "Models/FileContentModelToDisplay.h"

#include <memory>
#include <string>

namespace Velmora::Shared {

// Chooses the template of a duplicate result row: the separator for a header row, the file
// template otherwise. A template is named by the delegate the list's chooser shows for it.
class DataTemplateStyleSelector {
public:
    std::string DuplicateFileTemplate = "DuplicateFileTemplate";
    std::string SeparatorTemplate = "SeparatorTemplate";

    const std::string& SelectTemplateCore(const std::shared_ptr<Models::FileContentModelToDisplay>& item) const;
};

} // namespace Velmora::Shared
