/*
 * Keeps a process-wide table from page type names to markup and factory.
 */
#include "Views/Navigation/PageRegistry.h"

#include <map>
#include <mutex>

namespace Velmora::Views {

namespace {
std::map<std::string, PageRegistry::Entry>& Table() {
    static std::map<std::string, PageRegistry::Entry> table;
    return table;
}
} // namespace

// Registering a name again replaces its entry.
void PageRegistry::Register(const std::string& typeName, QUrl markup, std::function<Page*()> create) {
    Table()[typeName] = Entry{std::move(markup), std::move(create)};
}

// The pointer survives later registrations of other names, since map nodes stay put.
const PageRegistry::Entry* PageRegistry::Find(const std::string& typeName) {
    auto it = Table().find(typeName);
    return it == Table().end() ? nullptr : &it->second;
}

} // namespace Velmora::Views
