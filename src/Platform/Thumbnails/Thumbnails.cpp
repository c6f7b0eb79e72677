#include "Platform/Thumbnails/Thumbnails.h"

// Before any Qt header: glib uses "signals" as a name, which Qt defines as a keyword.
#include <vips/vips.h>

#include "Platform/EmbeddedResources.h"
#include "Platform/Storage/StorageItem.h"
#include "Platform/Thumbnails/VipsStart.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QThread>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <mutex>
#include <stdexcept>

namespace Velmora::Platform {

namespace {

ThumbnailImage FromQImage(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    ThumbnailImage out;
    out.Width = image.width();
    out.Height = image.height();
    out.Rgba.resize(static_cast<std::size_t>(out.Width) * out.Height * 4);
    for (int y = 0; y < out.Height; ++y)
        std::memcpy(out.Rgba.data() + static_cast<std::size_t>(y) * out.Width * 4, image.constScanLine(y),
                    static_cast<std::size_t>(out.Width) * 4);
    return out;
}

// libvips with its own loaders; those in modules come when a file needs one.
void EnsureVips() { VipsStart::Start(); }

// vips objects freed on every path.
struct VipsRef {
    VipsImage* image = nullptr;
    ~VipsRef() {
        if (image) g_object_unref(image);
    }
};

} // namespace

bool Thumbnails::IsImageFile(const std::string& path) {
    static const QMimeDatabase db;
    const auto mime = db.mimeTypeForFile(QString::fromStdString(path));
    if (!mime.name().startsWith(QLatin1String("image/"))) return false;
    EnsureVips();
    if (vips_foreign_find_load(path.c_str())) return true;
    vips_error_clear();
    // None of the built-in loaders reads it: the module loaders are added only for a file
    // whose own bytes say it is a picture (a BMP, HEIC, JPEG XL...), not for one that only
    // has a picture's name.
    const auto content = db.mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchContent);
    if (!content.name().startsWith(QLatin1String("image/"))) return false;
    VipsStart::LoadModuleLoaders();
    if (vips_foreign_find_load(path.c_str())) return true;
    vips_error_clear();
    return false;
}

ThumbnailImage Thumbnails::DecodeImage(const std::string& path, int width) {
    if (width <= 0) throw std::invalid_argument("The thumbnail width must be positive.");
    EnsureVips();
    VipsRef thumb;
    // Shrink-on-load: JPEG and others decode straight at a reduced size. The height bound
    // keeps a very tall strip from becoming a huge picture.
    if (vips_thumbnail(path.c_str(), &thumb.image, width, "height", width * 4, "size", VIPS_SIZE_DOWN, nullptr)) {
        std::string message = vips_error_buffer();
        vips_error_clear();
        throw std::runtime_error("The picture '" + path + "' could not be read: " + message);
    }
    VipsRef srgb;
    if (vips_colourspace(thumb.image, &srgb.image, VIPS_INTERPRETATION_sRGB, nullptr)) {
        vips_error_clear();
        throw std::runtime_error("The picture '" + path + "' has no usable colours.");
    }
    VipsRef rgba;
    if (srgb.image->Bands == 3) {
        if (vips_bandjoin_const1(srgb.image, &rgba.image, 255.0, nullptr)) throw std::runtime_error("Alpha failed.");
    } else {
        rgba.image = srgb.image;
        g_object_ref(rgba.image);
    }
    VipsRef bytes;
    if (vips_cast_uchar(rgba.image, &bytes.image, nullptr)) throw std::runtime_error("Pixel conversion failed.");
    if (bytes.image->Bands != 4) throw std::runtime_error("The picture '" + path + "' has an unusual band layout.");
    std::size_t size = 0;
    void* memory = vips_image_write_to_memory(bytes.image, &size);
    if (!memory) throw std::runtime_error("The picture '" + path + "' could not be decoded.");
    ThumbnailImage out;
    out.Width = bytes.image->Xsize;
    out.Height = bytes.image->Ysize;
    out.Rgba.assign(static_cast<std::uint8_t*>(memory), static_cast<std::uint8_t*>(memory) + size);
    g_free(memory);
    return out;
}

namespace {
// Without a desktop session (a bare X server, the offscreen platform) Qt looks for icon
// themes nowhere on disk and knows no theme, or only hicolor, which has hardly any folder or
// file-type icons: the system's icon folders are searched then, and the first common theme
// installed there is used.
void UseInstalledIconTheme() {
    static const bool chosen = [] {
        QStringList paths = QIcon::themeSearchPaths();
        QStringList system = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                       QStandardPaths::LocateDirectory);
        system.prepend(QDir::homePath() + QStringLiteral("/.icons"));
        for (const auto& folder : system)
            if (!paths.contains(folder)) paths << folder;
        QIcon::setThemeSearchPaths(paths);
        const QString current = QIcon::themeName();
        if (!current.isEmpty() && current != QLatin1String("hicolor")) return true;
        for (const char* name : {"Adwaita", "breeze", "gnome", "oxygen", "Tango"}) {
            for (const auto& folder : QIcon::themeSearchPaths()) {
                if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/index.theme"))) {
                    QIcon::setThemeName(QLatin1String(name));
                    return true;
                }
            }
        }
        return false;
    }();
    (void)chosen;
}
} // namespace

std::pair<std::string, std::string> Thumbnails::TypeIconNames(const std::string& path) {
    static const QMimeDatabase db;
    const auto mime = db.mimeTypeForFile(QString::fromStdString(path));
    return {mime.iconName().toStdString(), mime.genericIconName().toStdString()};
}

std::optional<ThumbnailImage> Thumbnails::ThemeIcon(const std::string& path, bool isFolder, int width) {
    return ThemeIcon(isFolder ? std::pair<std::string, std::string>{} : TypeIconNames(path), isFolder, width);
}

std::optional<ThumbnailImage> Thumbnails::ThemeIcon(const std::pair<std::string, std::string>& names, bool isFolder,
                                                    int width) {
    // Drawing a theme icon reads and scales its picture file (milliseconds each): the
    // pictures made are kept by type and width, GUI thread only. None is kept too.
    static std::map<std::tuple<std::string, std::string, bool, int>, std::optional<ThumbnailImage>> made;
    const auto key = std::make_tuple(names.first, names.second, isFolder, width);
    if (auto found = made.find(key); found != made.end()) return found->second;
    UseInstalledIconTheme();
    QIcon icon = isFolder ? QIcon::fromTheme(QStringLiteral("folder"))
                          : QIcon::fromTheme(QString::fromStdString(names.first),
                                             QIcon::fromTheme(QString::fromStdString(names.second)));
    // Qt keeps every icon found by name with the picture file it drew from, and a theme may
    // have only 512-pixel pictures of a type: 1 MB for each type ever shown. This copy reads
    // the file for itself and lets go of it when done; only the small picture is kept here.
    icon.detach();
    std::optional<ThumbnailImage> picture;
    if (!icon.isNull()) {
        const QImage image = icon.pixmap(width, width).toImage();
        if (!image.isNull())
            picture = FromQImage(image.width() == width ? image : image.scaledToWidth(width, Qt::SmoothTransformation));
        // The file read is kept in Qt's pixmap cache too (up to 10 MB of them).
        QPixmapCache::clear();
    }
    // Types and widths are few; a bound keeps odd callers from growing it for ever.
    if (made.size() >= 256) made.clear();
    made.emplace(key, picture);
    return picture;
}

ThumbnailImage Thumbnails::Fallback(int width) {
    static const QImage picture = [] {
        const auto data = EmbeddedResources::Find("Assets/SmallTile.png");
        QImage image;
        if (data) image.loadFromData(reinterpret_cast<const uchar*>(data->data()), static_cast<int>(data->size()), "PNG");
        if (image.isNull()) throw std::runtime_error("The packaged fallback picture is missing.");
        return image;
    }();
    return FromQImage(picture.scaledToWidth(std::max(1, width), Qt::SmoothTransformation));
}

ThumbnailImage Thumbnails::GetThumbnail(const Storage::StorageItem& item, ThumbnailMode, std::uint32_t requestedSize,
                                        ThumbnailOptions, double deviceScale) {
    const int width = std::max(1, static_cast<int>(std::lround(requestedSize * std::max(1.0, deviceScale))));
    if (!item.IsFolder() && IsImageFile(item.Path())) return DecodeImage(item.Path(), width);
    if (auto icon = ThemeIcon(item.Path(), item.IsFolder(), width)) return *icon;
    return Fallback(width);
}

} // namespace Velmora::Platform
