#pragma once
#include "Platform/Async/Task.h"

#include <optional>
#include <string>
#include <vector>

namespace Velmora::Interfaces {

// Reads the change log shipped with the program.
class IChangesLogReader {
public:
    virtual ~IChangesLogReader() = default;
    virtual Platform::Task<void> LoadChangeLogContent() = 0;
    // The text of the first "version" element; none when nothing is loaded or it is missing.
    virtual std::optional<std::string> GetVersionString() = 0;
    // The texts of the "change" children of the first "changes" element, in order; none when
    // nothing is loaded, the element is missing or it has no "change" child.
    virtual std::optional<std::vector<std::string>> GetChanges() = 0;
};

} // namespace Velmora::Interfaces
