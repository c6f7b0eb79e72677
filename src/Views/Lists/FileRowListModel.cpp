/*
 * Looks up a row and runs its file or folder command with it; without a row, nothing runs.
 */
#include "Views/Lists/FileRowListModel.h"

#include "Views/Lists/RowCommand.h"

namespace Velmora::Views {

void FileRowListModel::viewFile(int row) {
    if (auto r = RowAt(row)) RunRowCommand(r->ViewFileCommand(), r);
}
void FileRowListModel::viewFolder(int row) {
    if (auto r = RowAt(row)) RunRowCommand(r->ViewFolderCommand(), r);
}

} // namespace Velmora::Views
