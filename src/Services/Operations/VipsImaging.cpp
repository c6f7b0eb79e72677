#include "Services/Operations/VipsImaging.h"

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace Velmora::Services::Operations {

using Interfaces::Core::Bitmap;
using Interfaces::Core::ColorType;
using vips::VImage;

void VipsImaging::EnsureStarted() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("velmora") != 0) throw std::runtime_error("libvips could not be started.");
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

VImage VipsImaging::ToGrey(const VImage& rgbOrRgba) {
    VImage rgb = rgbOrRgba.bands() == 4
                     ? rgbOrRgba.flatten(VImage::option()->set("background", std::vector<double>{0, 0, 0}))
                     : rgbOrRgba;
    if (rgb.format() != VIPS_FORMAT_UCHAR) rgb = rgb.cast(VIPS_FORMAT_UCHAR);
    rgb = rgb.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    VImage grey = rgb.colourspace(VIPS_INTERPRETATION_B_W);
    if (grey.bands() > 1) grey = grey.extract_band(0);
    if (grey.format() != VIPS_FORMAT_UCHAR) grey = grey.cast(VIPS_FORMAT_UCHAR);
    return grey;
}

std::shared_ptr<Bitmap> VipsImaging::ToGrayBitmap(const VImage& image) {
    std::size_t size = 0;
    void* memory = image.write_to_memory(&size);
    std::unique_ptr<void, decltype(&g_free)> owned(memory, &g_free);
    const int width = image.width();
    const int height = image.height();
    if (size != static_cast<std::size_t>(width) * height) throw std::runtime_error("Unexpected grey image layout.");
    auto bitmap = Bitmap::Allocate(width, height, ColorType::Gray8, Interfaces::Core::AlphaType::Opaque);
    const auto* bytes = static_cast<const std::uint8_t*>(memory);
    for (int y = 0; y < height; ++y) std::memcpy(bitmap->Row(y), bytes + static_cast<std::size_t>(y) * width, width);
    return bitmap;
}

} // namespace Velmora::Services::Operations
