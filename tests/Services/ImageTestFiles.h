#pragma once
#include "Services/Operations/VipsImaging.h"

#include <vips/vips8>

#include <cmath>
#include <string>

namespace Velmora::Tests {

// A smooth, photo-like sRGB picture: overlapping waves whose frequencies and phases depend on
// the variant, so different variants look clearly different.
inline vips::VImage PhotoLike(int width, int height, int variant = 0) {
    Services::Operations::VipsImaging::EnsureStarted();
    using vips::VImage;
    VImage xy = VImage::xyz(width, height);
    VImage x = xy[0] * (360.0 / width);
    VImage y = xy[1] * (360.0 / height);
    const double f = 1.0 + variant * 0.7;
    VImage r = (x * f + variant * 40.0).sin() * (y * 0.8).cos() * 90.0 + 128.0;
    VImage g = (y * (1.5 * f) + variant * 25.0).sin() * 80.0 + (x * 0.5).cos() * 30.0 + 120.0;
    VImage b = ((x + y) * (0.7 * f) + variant * 60.0).cos() * 100.0 + 128.0;
    return r.bandjoin(g).bandjoin(b).cast(VIPS_FORMAT_UCHAR).copy(
        VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Writes the image in the format of the path's extension; BMP goes through ImageMagick.
// False when this libvips build cannot write that format.
inline bool SaveImage(const vips::VImage& image, const std::string& path, int quality = 0) {
    try {
        const auto dot = path.rfind('.');
        const std::string ext = dot == std::string::npos ? "" : path.substr(dot);
        if (ext == ".bmp") {
            image.magicksave(path.c_str(), vips::VImage::option()->set("format", "bmp"));
        } else if (quality > 0) {
            image.write_to_file(path.c_str(), vips::VImage::option()->set("Q", quality));
        } else {
            image.write_to_file(path.c_str());
        }
        return true;
    } catch (const vips::VError&) {
        vips_error_clear();
        return false;
    }
}

} // namespace Velmora::Tests
