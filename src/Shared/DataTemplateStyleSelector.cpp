/*
 * Chooses a row's template by its set-completed flag; a null row is tested first and gets the file
 * template.
 */
#include "Shared/DataTemplateStyleSelector.h"

namespace Velmora::Shared {

const std::string& DataTemplateStyleSelector::SelectTemplateCore(
    const std::shared_ptr<Models::FileContentModelToDisplay>& item) const {
    return item && item->IsDuplicateSetCompleted ? SeparatorTemplate : DuplicateFileTemplate;
}

} // namespace Velmora::Shared
