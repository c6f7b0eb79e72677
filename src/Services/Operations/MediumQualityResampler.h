#pragma once
#include "Interfaces/Core/Bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora::Services::Operations {

// Scales bitmaps the way a medium filter quality does: whole blocks of pixels are first
// averaged (a box prefilter, like picking a mipmap level) until less than a factor of two
// is left, and the rest is resampled with a linear (triangle) kernel, bilinear interpolation
// when enlarging. This is the scheme of libvips's VIPS_KERNEL_LINEAR reduction, written
// here for the small images of the appearance measures: libvips's cost per call on images
// this small, when several are measured at once, outweighs the work itself.
class MediumQualityResampler {
public:
    // The bitmap at exactly width x height, packed rows: three bytes (red, green, blue) per
    // pixel for a colour source, with transparent parts flattened onto black, or one byte
    // for a grey source.
    static std::vector<std::uint8_t> Resize(const Interfaces::Core::Bitmap& bitmap, int width, int height);

    // A Gray8, opaque copy at exactly width x height. Colour turns grey by the luma weights
    // 0.2126, 0.7152 and 0.0722 on the encoded values, after the resampling, as when a colour
    // bitmap is drawn onto a grey canvas.
    static std::shared_ptr<Interfaces::Core::Bitmap> GrayCopy(const Interfaces::Core::Bitmap& bitmap, int width,
                                                              int height);
};

} // namespace Velmora::Services::Operations
