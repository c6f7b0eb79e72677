/*
 * Runs a menu entry's command by row number; out-of-range rows do nothing.
 */
#include "Views/Lists/MenuItemListModel.h"

#include "Views/Lists/RowCommand.h"

namespace Velmora::Views {

void MenuItemListModel::select(int row) {
    if (auto r = RowAt(row)) RunRowCommand(r->SortByFolderCommand, r->FolderPath);
}

} // namespace Velmora::Views
