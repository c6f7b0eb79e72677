/*
 * Looks up a chosen folder's row and runs its remove or open command; without a row, nothing runs.
 */
#include "Views/Lists/FolderListModel.h"

#include "Views/Lists/RowCommand.h"

namespace Velmora::Views {

void FolderListModel::removeFolder(int row) {
    if (auto r = RowAt(row)) RunRowCommand(r->RemoveFolderCommand, r);
}
void FolderListModel::viewFolder(int row) {
    if (auto r = RowAt(row)) RunRowCommand(r->ViewFolderCommand, r);
}

} // namespace Velmora::Views
