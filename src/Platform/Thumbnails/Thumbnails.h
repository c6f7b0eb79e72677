#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::Platform::Storage {
class StorageItem;
}

namespace Velmora::Platform {

// A thumbnail in memory: 8-bit RGBA rows, not premultiplied.
struct ThumbnailImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgba;
    bool IsEmpty() const { return Width == 0 || Height == 0; }
};

enum class ThumbnailMode { ListView };
enum class ThumbnailOptions { UseCurrentScale };

// Thumbnails of storage items: an image file's own picture (libvips shrink-on-load, so a
// large photo is never decoded at full size), the icon theme's icon for the item's type
// otherwise, and the packaged fallback picture when the theme has none (e.g. on a bare
// machine). Widths are in device pixels; the height follows the aspect ratio.
class Thumbnails {
public:
    // What GetThumbnail does, for an item; blocking. Throws when the item cannot be read.
    static ThumbnailImage GetThumbnail(const Storage::StorageItem& item, ThumbnailMode mode, std::uint32_t requestedSize,
                                       ThumbnailOptions options, double deviceScale);

    // The parts, for callers that split the work between threads:
    // whether the file's type is an image that libvips can decode (by name and content);
    static bool IsImageFile(const std::string& path);
    // the decoded picture, at most width pixels wide; any thread. Throws on failure.
    static ThumbnailImage DecodeImage(const std::string& path, int width);
    // the icon theme's icon for a file's type or for a folder; GUI thread only. None when
    // the theme has no icon for it.
    static std::optional<ThumbnailImage> ThemeIcon(const std::string& path, bool isFolder, int width);
    // the same in two steps: the names of a file's type icon (its own, then the generic
    // one), read from the MIME database on any thread;
    static std::pair<std::string, std::string> TypeIconNames(const std::string& path);
    // and the theme's icon of those names (the folder icon for folders), on the GUI thread.
    // Kept once made: a list of many files of a few types draws each type's icon once.
    static std::optional<ThumbnailImage> ThemeIcon(const std::pair<std::string, std::string>& names, bool isFolder,
                                                   int width);
    // the packaged fallback picture, width pixels wide; any thread.
    static ThumbnailImage Fallback(int width);
};

} // namespace Velmora::Platform
