/*
 * Turns a row number into a row and its remove command; without a row, nothing runs.
 */
#include "Views/Lists/CustomExtensionListModel.h"

#include "Views/Lists/RowCommand.h"

namespace Velmora::Views {

void CustomExtensionListModel::removeExtension(int row) {
    if (auto r = RowAt(row)) RunRowCommand(r->RemoveExtensionCommand, r);
}

} // namespace Velmora::Views
