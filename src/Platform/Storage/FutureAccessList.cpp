#include "Platform/Storage/FutureAccessList.h"

#include "Platform/LocalFolder.h"
#include "Platform/Log.h"
#include "Platform/Storage/FileReplacement.h"
#include "Platform/Storage/RegularFile.h"
#include "Platform/Storage/StorageErrors.h"
#include "Platform/Storage/StorageFolder.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <uuid/uuid.h>

namespace Velmora::Platform::Storage {

namespace {

using Entries = std::map<std::string, std::string>;

std::string ListPath() { return LocalFolder::Combine("FutureAccessList.json"); }

// Every token → path pair, read once and kept until the list changes; the thumbnail and
// scan code ask for a token per row. The mutex guards the cache and the file.
struct Cache {
    std::mutex mutex;
    std::optional<Entries> entries;
    std::string path; // the file the entries were read from (tests change the local folder)
};
Cache& TheCache() {
    static Cache c;
    return c;
}

bool IsUtf8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

std::string Hex(const std::string& bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += Digits[c >> 4];
        out += Digits[c & 0xF];
    }
    return out;
}

std::optional<std::string> FromHex(const std::string& hex) {
    if (hex.size() % 2) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// Token → folder path. A path is a JSON text; a path whose bytes are not UTF-8 (a Linux
// name may be any bytes) is stored as {"PathBytes": hex} so it survives unchanged. A
// damaged file counts as an empty list (its tokens cannot be read anyway) and is replaced
// at the next change.
Entries Load(const std::string& listPath) {
    std::error_code ec;
    if (!std::filesystem::exists(listPath, ec)) return {};
    std::string text;
    try {
        text = RegularFile::ReadAll(listPath, 64u << 20);
    } catch (const StorageException& e) {
        throw UnexpectedStorageException("Cannot read the folder-access list '" + listPath + "': " + e.what());
    }
    Entries entries;
    try {
        auto doc = nlohmann::json::parse(text);
        if (!doc.is_object()) throw std::runtime_error("not an object");
        for (auto& [token, value] : doc.items()) {
            if (value.is_string()) {
                entries[token] = value.get<std::string>();
            } else if (value.is_object() && value.contains("PathBytes") && value["PathBytes"].is_string()) {
                if (auto bytes = FromHex(value["PathBytes"].get<std::string>())) entries[token] = *bytes;
            }
        }
    } catch (const std::exception&) {
        Log::Warning("The folder-access list '" + Log::Escaped(listPath) + "' cannot be read and is treated as empty.");
        return {};
    }
    return entries;
}

void Save(const std::string& listPath, const Entries& entries) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const auto& [token, path] : entries) {
        if (IsUtf8(path)) {
            doc[token] = path;
        } else {
            doc[token] = {{"PathBytes", Hex(path)}};
        }
    }
    try {
        // Rewritten at every scan set-up, on the UI thread; a lost list only makes saved
        // results unable to reopen their files, so it is not flushed to disk.
        FileReplacement::ReplaceContent(listPath, doc.dump(2), FileReplacement::Durability::AtomicOnly);
    } catch (const StorageException& e) {
        throw UnexpectedStorageException("Cannot write the folder-access list '" + listPath + "': " + e.what());
    }
}

// The cached entries of the current list file; the caller holds the mutex.
Entries& Current() {
    auto& cache = TheCache();
    std::string listPath = ListPath();
    if (!cache.entries || cache.path != listPath) {
        cache.entries = Load(listPath);
        cache.path = listPath;
    }
    return *cache.entries;
}

// Stores a changed list; the cache is dropped first, so a failed write is not remembered
// as if it had happened.
void Store(Entries entries) {
    auto& cache = TheCache();
    std::string listPath = ListPath();
    cache.entries.reset();
    Save(listPath, entries);
    cache.entries = std::move(entries);
    cache.path = listPath;
}

std::string NewToken() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_upper(id, text);
    return text;
}

} // namespace

std::string FutureAccessList::Add(const std::shared_ptr<StorageFolder>& folder) {
    if (!folder) throw std::invalid_argument("No folder was given to the folder-access list.");
    std::lock_guard lock(TheCache().mutex);
    Entries entries = Current();
    std::string token = NewToken();
    entries[token] = folder->Path();
    Store(std::move(entries));
    return token;
}

Task<std::shared_ptr<StorageFolder>> FutureAccessList::GetFolderAsync(const std::string& token) {
    std::string path;
    {
        std::lock_guard lock(TheCache().mutex);
        const auto& entries = Current();
        auto it = entries.find(token);
        if (it == entries.end()) throw NotFoundException("No folder is stored under the access token '" + token + "'.");
        path = it->second;
    }
    co_return co_await StorageFolder::GetFolderFromPathAsync(path);
}

bool FutureAccessList::ContainsItem(const std::string& token) {
    std::lock_guard lock(TheCache().mutex);
    return Current().contains(token);
}

std::size_t FutureAccessList::Count() {
    std::lock_guard lock(TheCache().mutex);
    return Current().size();
}

void FutureAccessList::Clear() {
    std::lock_guard lock(TheCache().mutex);
    // An empty list is left as it is: replacing its file (a rename, which may wait for a busy
    // disk) would change nothing.
    if (Current().empty()) return;
    Store({});
}

void FutureAccessList::Invalidate() {
    std::lock_guard lock(TheCache().mutex);
    TheCache().entries.reset();
}

} // namespace Velmora::Platform::Storage
