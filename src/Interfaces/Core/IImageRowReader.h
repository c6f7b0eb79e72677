#pragma once
#include "Interfaces/Core/Bitmap.h"

#include <cstdint>
#include <memory>

namespace Velmora::Interfaces::Core {

// Takes a decoded image one row at a time, top to bottom, so that it can be measured
// without all of its pixels held at once.
class IImageRowReader {
public:
    virtual ~IImageRowReader() = default;
    // Before the first row. bytesPerPixel is 3 (red, green, blue) or 4 (red, green, blue,
    // alpha); alpha tells whether the image counts as having an alpha channel.
    virtual void Begin(std::int32_t width, std::int32_t height, int bytesPerPixel, AlphaType alpha) = 0;
    // Row y, for y from 0 to height - 1 in order: width pixels of bytesPerPixel bytes.
    virtual void Row(std::int32_t y, const std::uint8_t* pixels) = 0;
};

// The centre colour and the grey copy of an image taken while its rows come in: the values
// that GetCropRectColDelta and ConvertToGrayScale give on the whole decoded bitmap, and the
// same failures, raised when the value is asked for.
class IImageRowMeasures : public IImageRowReader {
public:
    virtual Color CentreColour() = 0;
    virtual std::shared_ptr<Bitmap> Gray() = 0;
};

} // namespace Velmora::Interfaces::Core
