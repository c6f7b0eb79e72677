#pragma once
#include "Platform/Async/Awaitables.h"
#include "Platform/Async/Task.h"
#include "Tamsel/JsonSerializer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Velmora::Tamsel {

// Plain JSON files: the settings backup and "Settings.json" in the local data folder.
class PersistentStorage {
public:
    PersistentStorage() = delete;

    // The most a settings file may hold; its five values need a few hundred bytes.
    static constexpr std::uint64_t MaxFileBytes = std::uint64_t{16} << 20;

    // The application's local data folder.
    static std::string AppFolder();

    // Writes the record as JSON text (UTF-8, no byte-order mark) into the file at the path,
    // replacing its content; a failed write leaves the earlier file as it was.
    template <typename T>
    static Platform::Task<void> UpdateUserSettingsToFile(std::string file, T objectData) {
        std::string text = JsonSerializer::Serialize(objectData);
        co_await WriteTextAsync(std::move(file), std::move(text));
    }

    // Reads a T from the file at the path (nothing when the text holds only white space or
    // null). An empty file reads as a new T, which is also written into "Settings.json";
    // the empty file stays as it is.
    template <typename T>
    static Platform::Task<std::optional<T>> GetUserSettingsFromFile(std::string file) {
        std::string text = co_await ReadTextAsync(std::move(file));
        if (text.empty()) {
            T fresh{};
            text = JsonSerializer::Serialize(fresh);
            co_await UpdateUserSettings(std::move(fresh));
        }
        co_return JsonSerializer::Deserialize<T>(text);
    }

    // Writes the record as JSON text into "Settings.json", replacing its content.
    template <typename T>
    static Platform::Task<void> UpdateUserSettings(T objectData) {
        std::string text = JsonSerializer::Serialize(objectData);
        std::string file = co_await GetSettingsFile();
        co_await WriteTextAsync(std::move(file), std::move(text));
    }

    // The path of "Settings.json" in AppFolder, created empty when missing.
    static Platform::Task<std::string> GetSettingsFile();

private:
    static Platform::Task<void> WriteTextAsync(std::string file, std::string text);
    // The file's text as UTF-8, its byte-order mark (if any) deciding the encoding.
    static Platform::Task<std::string> ReadTextAsync(std::string file);
};

} // namespace Velmora::Tamsel
