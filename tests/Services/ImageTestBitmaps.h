/*
 * Builds pictures for the image tests from a function of the position, with one byte or four per
 * pixel. Pixels are reached through Row, because a row's stride may exceed the bytes its pixels
 * take.
 */
#pragma once
#include "Interfaces/Core/Bitmap.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Velmora::Tests {

// A grey bitmap whose byte at (x, y) is value(x, y).
inline std::shared_ptr<Interfaces::Core::Bitmap> GrayBitmap(int width, int height,
                                                            const std::function<std::uint8_t(int, int)>& value) {
    auto bitmap = Interfaces::Core::Bitmap::Allocate(width, height, Interfaces::Core::ColorType::Gray8,
                                                     Interfaces::Core::AlphaType::Opaque);
    // Writing the buffer as one unbroken run would put pixels into the padding, for example at
    // width 30 with stride 32.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap->Row(y)[x] = value(x, y);
    return bitmap;
}

// An opaque colour bitmap whose pixel at (x, y) is colour(x, y) (alpha ignored).
inline std::shared_ptr<Interfaces::Core::Bitmap> ColorBitmap(int width, int height,
                                                             const std::function<Interfaces::Core::Color(int, int)>& colour) {
    auto bitmap = Interfaces::Core::Bitmap::Allocate(width, height, Interfaces::Core::ColorType::Rgba8888,
                                                     Interfaces::Core::AlphaType::Opaque);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto c = colour(x, y);
            // The bytes are red, green, blue and alpha. The fixed 255 matches the Opaque type; a
            // test that wants transparency changes both afterwards.
            std::uint8_t* p = bitmap->Row(y) + 4 * x;
            p[0] = Interfaces::Core::ColorRed(c);
            p[1] = Interfaces::Core::ColorGreen(c);
            p[2] = Interfaces::Core::ColorBlue(c);
            p[3] = 255;
        }
    }
    return bitmap;
}

} // namespace Velmora::Tests
