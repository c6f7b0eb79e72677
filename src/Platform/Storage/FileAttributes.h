#pragma once
#include <cstdint>
#include <string>

namespace Velmora::Platform::Storage {

// Attribute flags of a storage item. Local regular files carry Archive; LocallyIncomplete
// (a placeholder whose content is online only) never occurs on this system.
enum class FileAttributes : std::uint32_t {
    Normal = 0,
    ReadOnly = 1,
    Directory = 16,
    Archive = 32,
    Temporary = 256,
    LocallyIncomplete = 512,
};

constexpr FileAttributes operator|(FileAttributes a, FileAttributes b) {
    return static_cast<FileAttributes>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr FileAttributes operator&(FileAttributes a, FileAttributes b) {
    return static_cast<FileAttributes>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr bool HasFlag(FileAttributes value, FileAttributes flag) {
    return (static_cast<std::uint32_t>(value) & static_cast<std::uint32_t>(flag)) == static_cast<std::uint32_t>(flag);
}

// The set flag names joined by ", " in ascending flag order ("Archive, LocallyIncomplete");
// "Normal" when no flag is set.
std::string ToString(FileAttributes attributes);

} // namespace Velmora::Platform::Storage
