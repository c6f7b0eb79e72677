/*
 * Reads a version text and a list of changes out of an XML document. LoadChangeLogContent or
 * LoadXml must come first; until then both getters return nothing. The getters log standard
 * exceptions and turn them into an empty result, so callers need to handle only the missing value.
 */
#include "Services/ChangesLogReaderXMLService.h"

#include "Platform/Log.h"
#include "Platform/PackagedFiles.h"
#include "Shared/Constants.h"

#include <stdexcept>

namespace Velmora::Services {

Platform::Task<void> ChangesLogReaderXMLService::LoadChangeLogContent() {
    // If the packaged text cannot be had, the document stays as it was, empty or from an earlier
    // load.
    if (auto text = Platform::PackagedFiles::ReadText(Shared::Constants::CHANGE_LOG_URI)) LoadXml(*text);
    co_return;
}

void ChangesLogReaderXMLService::LoadXml(const std::string& text) { xmlDoc = Platform::XmlDocument::LoadXml(text); }

std::optional<std::string> ChangesLogReaderXMLService::GetVersionString() {
    try {
        if (!xmlDoc) return std::nullopt;
        const auto* version = xmlDoc->GetFirstElementByTagName("version");
        if (!version) return std::nullopt;
        return version->InnerText();
    } catch (const std::exception& e) {
        Platform::Log::Error(Platform::Log::Escaped(e.what()));
        return std::nullopt;
    }
}

std::optional<std::vector<std::string>> ChangesLogReaderXMLService::GetChanges() {
    try {
        if (!xmlDoc) return std::nullopt;
        const auto* changes = xmlDoc->GetFirstElementByTagName("changes");
        if (!changes) return std::nullopt;
        std::vector<std::string> texts;
        // Only direct children named "change" count; other nodes are passed over.
        for (const auto& child : changes->ChildNodes)
            if (child.NodeName == "change") texts.push_back(child.InnerText());
        // An element without changes is reported like a missing one, so a returned list has at
        // least one entry.
        if (texts.empty()) return std::nullopt;
        return texts;
    } catch (const std::exception& e) {
        Platform::Log::Error(Platform::Log::Escaped(e.what()));
        return std::nullopt;
    }
}

} // namespace Velmora::Services
