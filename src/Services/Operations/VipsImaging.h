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

    // Resamples to exactly width x height with libvips's linear kernel.
    static vips::VImage ResizeExact(const vips::VImage& image, int width, int height);

};

} // namespace Velmora::Services::Operations
