#pragma once
#include "Interfaces/Core/Bitmap.h"

#include <vips/vips8>

#include <cstdint>
#include <memory>

namespace Velmora::Services::Operations {

// The libvips steps shared by the image services.
class VipsImaging {
public:
    // Starts libvips once per process; safe to call from any thread.
    static void EnsureStarted();

    // A libvips image holding a copy of the bitmap's pixels (sRGB, or B_W for Gray8).
    static vips::VImage FromBitmap(const Interfaces::Core::Bitmap& bitmap);

    // Resamples to exactly width x height with the linear kernel: libvips first averages
    // whole blocks of pixels (a box prefilter, like a mipmap level) and then interpolates
    // the remaining fraction bilinearly, which is what a medium filter quality means.
    static vips::VImage ResizeExact(const vips::VImage& image, int width, int height);

    // Any 8-bit image of one band as a Gray8, opaque bitmap.
    static std::shared_ptr<Interfaces::Core::Bitmap> ToGrayBitmap(const vips::VImage& image);

    // An sRGB source (three or four bands, alpha unpremultiplied) as grey levels: transparent
    // parts count as black, as when drawing onto a cleared opaque canvas.
    static vips::VImage ToGrey(const vips::VImage& rgbOrRgba);
};

} // namespace Velmora::Services::Operations
