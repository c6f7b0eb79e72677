/*
 * Builds the list of migrations once and hands out the same list on every call; the pointers in it
 * belong to function-local statics and must not be deleted.
 */
#include "DataModel/Migrations/Migration.h"

#include "DataModel/Migrations/ThemeColumnAdded.h"
#include "DataModel/Migrations/freshSchema.h"
#include "DataModel/Migrations/modifiedDateColumnAdded.h"
#include "DataModel/Migrations/scanType_simHashColumnAdded.h"

namespace Velmora::DataModel::Migrations {

const std::vector<const Migration*>& Migration::All() {
    static const freshSchema m1;
    static const modifiedDateColumnAdded m2;
    static const ThemeColumnAdded m3;
    static const scanType_simHashColumnAdded m4;
    // Identifier order, with freshSchema first because the others alter tables it creates; a new
    // migration goes at the end.
    static const std::vector<const Migration*> all {&m1, &m2, &m3, &m4};
    return all;
}

} // namespace Velmora::DataModel::Migrations
