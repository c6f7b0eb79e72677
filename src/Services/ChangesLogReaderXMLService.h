#pragma once
#include "Interfaces/IChangesLogReader.h"
#include "Platform/Xml/XmlDocument.h"

#include <optional>

namespace Velmora::Services {

// Reads the packaged change log "NewVersionFeatures.xml": a "version" element and a
// "changes" element with one "change" child per line.
class ChangesLogReaderXMLService : public Interfaces::IChangesLogReader {
public:
    Platform::Task<void> LoadChangeLogContent() override;
    std::optional<std::string> GetVersionString() override;
    std::optional<std::vector<std::string>> GetChanges() override;

    // Loads a change log from text (also used by LoadChangeLogContent).
    void LoadXml(const std::string& text);

private:
    std::optional<Platform::XmlDocument> xmlDoc;
};

} // namespace Velmora::Services
