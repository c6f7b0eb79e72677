/*
 * Builds the text form of a flag set by testing it against a table whose order fixes the order of
 * the names, so 33 gives "ReadOnly, Archive".
 */
#include "Platform/Storage/FileAttributes.h"

#include <utility>

namespace Velmora::Platform::Storage {

std::string ToString(FileAttributes attributes) {
    static const std::pair<FileAttributes, const char*> names[] = {
        {FileAttributes::ReadOnly, "ReadOnly"},
        {FileAttributes::Directory, "Directory"},
        {FileAttributes::Archive, "Archive"},
        {FileAttributes::Temporary, "Temporary"},
        {FileAttributes::LocallyIncomplete, "LocallyIncomplete"},
    };
    std::string text;
    for (const auto& [flag, name] : names) {
        if (!HasFlag(attributes, flag)) continue;
        if (!text.empty()) text += ", ";
        text += name;
    }
    // Normal is zero and has no bit to test, so it stands for an empty result, which bits absent
    // from the table also produce.
    return text.empty() ? "Normal" : text;
}

} // namespace Velmora::Platform::Storage
