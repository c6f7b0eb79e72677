/*
 * Looks up a row and runs its open command; without a row, nothing runs.
 */
#include "Views/Lists/EmptyFolderRowListModel.h"

#include "Views/Lists/RowCommand.h"

namespace Velmora::Views {

void EmptyFolderRowListModel::viewFolder(int row) {
    if (auto r = RowAt(row)) RunRowCommand(r->ViewFolderCommand, r);
}

} // namespace Velmora::Views
