#pragma once
#include "Interfaces/Core/Bitmap.h"
#include "Interfaces/Core/EncodedImage.h"
#include "Platform/Async/Task.h"

#include <memory>
#include <string>

namespace Velmora::Interfaces::Core {

// Loads image files. Every operation fails with ImageDecodeException when the file holds no
// image that can be decoded; failures to open or read the file pass through unchanged.
class IImageIOService {
public:
    virtual ~IImageIOService() = default;
    // The full-size decoded image: Rgba8888, the image's own width, height and alpha.
    virtual Platform::Task<std::shared_ptr<Bitmap>> LoadBitmapAsync(std::string path) = 0;
    // The encoded image with its header's size; no pixels are decoded.
    virtual Platform::Task<EncodedImage> LoadImageAsync(std::string path) = 0;
    // Reads the whole file into memory first and decodes the buffer.
    virtual Platform::Task<std::shared_ptr<Bitmap>> LoadBitmapFromBufferAsync(std::string path) = 0;

    // The blocking form of LoadBitmapAsync, for callers already on a worker thread.
    // Thread-safe.
    virtual std::shared_ptr<Bitmap> LoadBitmap(const std::string& path) = 0;
};

} // namespace Velmora::Interfaces::Core
