/*
 * Chooses a row's template by its serial count; a null row or a count of zero gets the folder
 * template.
 */
#include "Shared/DataTemplateSelectorForEmptyFolders.h"

namespace Velmora::Shared {

const std::string& DataTemplateSelectorForEmptyFolders::SelectTemplateCore(
    const std::shared_ptr<Models::FolderContentModelToDisplay>& item) const {
    return item && item->FolderSerialCount > 0 ? SeparatorTemplate : EmptyFolderTemplate;
}

} // namespace Velmora::Shared
