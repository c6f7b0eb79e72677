#pragma once
#include "Interfaces/Core/Bitmap.h"
#include "Interfaces/Core/EncodedImage.h"
#include "Interfaces/Core/IImageRowReader.h"
#include "Platform/Async/Task.h"
#include "Platform/Storage/StorageFile.h"

#include <memory>
#include <string>

namespace Velmora::Interfaces::Core {

// Loads image files. Every operation fails with ImageDecodeException when the file holds no
// image that can be decoded; failures to open or read the file are the storage layer's
// StorageException. Decoding runs on a worker thread.
class IImageIOService {
public:
    virtual ~IImageIOService() = default;
    // The full-size decoded image: Rgba8888, the image's own width, height and alpha.
    virtual Platform::Task<std::shared_ptr<Bitmap>> LoadBitmapAsync(std::shared_ptr<Platform::Storage::StorageFile> file) = 0;
    // The encoded image with its header's size; no pixels are decoded.
    virtual Platform::Task<EncodedImage> LoadImageAsync(std::shared_ptr<Platform::Storage::StorageFile> file) = 0;
    // Reads the whole file into memory first and decodes the buffer.
    virtual Platform::Task<std::shared_ptr<Bitmap>> LoadBitmapFromBufferAsync(std::shared_ptr<Platform::Storage::StorageFile> file) = 0;

    // The blocking form of LoadBitmapAsync, for callers already on a worker thread.
    // Thread-safe.
    virtual std::shared_ptr<Bitmap> LoadBitmap(const std::string& path) = 0;

    // Decodes the file as LoadBitmap does, with the same failures, but hands the rows to the
    // reader as they are decoded instead of keeping them. Thread-safe. This default decodes
    // the full bitmap first.
    virtual void ReadRows(const std::string& path, IImageRowReader& reader) {
        const auto bitmap = LoadBitmap(path);
        reader.Begin(bitmap->Width, bitmap->Height, 4, bitmap->AlphaType);
        for (std::int32_t y = 0; y < bitmap->Height; ++y) reader.Row(y, bitmap->Row(y));
    }
};

} // namespace Velmora::Interfaces::Core
