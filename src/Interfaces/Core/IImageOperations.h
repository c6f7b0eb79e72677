#pragma once
#include "Interfaces/Core/Bitmap.h"
#include "Interfaces/Core/IImageRowReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::Interfaces::Core {

// Greyscale conversion and colour measures of bitmaps. Stateless and thread-safe.
class IImageOperations {
public:
    virtual ~IImageOperations() = default;
    // A Gray8, opaque copy targetWidth wide (100 when 0 or less), keeping the aspect ratio.
    virtual std::shared_ptr<Bitmap> ConvertToGrayScale(const Bitmap* bitmap, std::int32_t targetWidth) = 0;
    // "#rrggbb", "rrggbb" or the three-digit forms; false (and 0, 0, 0) for anything else.
    virtual bool TryParseHexColor(const std::string& hex, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) = 0;
    // The colorCount most frequent colours (reduced to quantBits per channel) with their
    // shares of the pixels whose alpha is at least alphaThreshold.
    virtual std::vector<std::pair<Color, float>> GetDomColors(const Bitmap* bitmap, std::int32_t colorCount,
                                                              std::int32_t targetWidth, std::int32_t quantBits,
                                                              std::uint8_t alphaThreshold) = 0;
    // The mean colour (alpha 255) of the centre third of the bitmap.
    virtual Color GetCropRectColDelta(const Bitmap* bitmap) = 0;
    // GetCropRectColDelta and ConvertToGrayScale(bitmap, targetWidth) together, taken on an
    // image handed over row by row (IImageIOService::ReadRows), without its full-size bitmap.
    virtual std::unique_ptr<IImageRowMeasures> BeginRowMeasures(std::int32_t targetWidth) = 0;
};

} // namespace Velmora::Interfaces::Core
