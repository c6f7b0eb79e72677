#include "Services/Operations/VipsImaging.h"

#include "Platform/Thumbnails/VipsStart.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace Velmora::Services::Operations {

using Interfaces::Core::Bitmap;
using Interfaces::Core::ColorType;
using vips::VImage;

namespace {

// libvips sizes the buffers and line caches of a decoder read from top to bottom from its
// tile height, 128 rows by default. Rows are read here 16 at a time, so 16-row tiles lose
// nothing and take much less memory for every image decoded at once (40 photos of 24
// megapixels measured 15 at a time: 269 MB peak with the default, 165 MB with 16). libvips
// takes the tile height only as a start-up option; if it is refused, the default stays and
// only memory is spent.
void LimitLineCaches() {
    GOptionContext* context = g_option_context_new(nullptr);
    GOptionGroup* group = g_option_group_new("vips", "", "", nullptr, nullptr);
    vips_add_option_entries(group);
    g_option_context_set_main_group(context, group);
    char program[] = "velmora";
    char tileHeight[] = "--vips-tile-height=16";
    char* argv[] = {program, tileHeight, nullptr};
    char** args = argv;
    int argc = 2;
    GError* error = nullptr;
    if (!g_option_context_parse(context, &argc, &args, &error)) g_clear_error(&error);
    g_option_context_free(context);
}

} // namespace

void VipsImaging::EnsureStarted() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Pictures of every kind are compared: the module loaders (HEIF, ImageMagick's BMP...) too.
        Platform::VipsStart::LoadModuleLoaders();
        // Images are decoded several at a time on the worker threads; a thread pool of
        // libvips's own per image would only contend with them.
        vips_concurrency_set(1);
        // A scan decodes every image once, so the operation cache would mostly hold the
        // buffers of images already measured; it is kept small (libvips's default is 100 MB).
        vips_cache_set_max_mem(16 * 1024 * 1024);
        LimitLineCaches();
    });
}

VImage VipsImaging::FromBitmap(const Bitmap& bitmap) {
    EnsureStarted();
    const int bands = Bitmap::BytesPerPixel(bitmap.ColorType);
    const std::size_t row = static_cast<std::size_t>(bitmap.Width) * bands;
    std::vector<std::uint8_t> packed;
    const void* data = bitmap.Pixels.data();
    if (static_cast<std::size_t>(bitmap.RowBytes) != row) {
        packed.resize(row * bitmap.Height);
        for (int y = 0; y < bitmap.Height; ++y) std::memcpy(packed.data() + y * row, bitmap.Row(y), row);
        data = packed.data();
    }
    // The copy keeps the image independent of the bitmap's lifetime (libvips may cache
    // operations on it).
    VipsImage* copy = vips_image_new_from_memory_copy(data, row * bitmap.Height, bitmap.Width, bitmap.Height, bands,
                                                      VIPS_FORMAT_UCHAR);
    if (copy == nullptr) throw vips::VError();
    VImage image(copy);
    const auto interpretation =
        bitmap.ColorType == ColorType::Gray8 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
    return image.copy(VImage::option()->set("interpretation", interpretation));
}

VImage VipsImaging::ResizeExact(const VImage& image, int width, int height) {
    const double hscale = static_cast<double>(width) / image.width();
    const double vscale = static_cast<double>(height) / image.height();
    VImage out = image.resize(hscale, VImage::option()->set("vscale", vscale)->set("kernel", VIPS_KERNEL_LINEAR));
    // The scales are exact up to rounding of the output size; trim or repeat the last
    // row or column when libvips lands one pixel off.
    if (out.width() > width || out.height() > height)
        out = out.crop(0, 0, std::min(out.width(), width), std::min(out.height(), height));
    if (out.width() < width || out.height() < height)
        out = out.embed(0, 0, width, height, VImage::option()->set("extend", VIPS_EXTEND_COPY));
    return out;
}

} // namespace Velmora::Services::Operations
