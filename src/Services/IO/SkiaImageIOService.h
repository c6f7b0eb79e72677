#pragma once
#include "Interfaces/Core/IImageIOService.h"

#include <cstdint>

namespace Velmora::Services::IO {

// Decodes image files with libvips into full-size sRGB bitmaps of 8 bits per channel.
// Only the decoders of the image formats the program scans are used (JPEG, PNG, GIF, TIFF,
// HEIF/HEIC, WebP, BMP); anything else fails like an undecodable file. So does an image
// whose header announces more than MaxPixels pixels, before any pixel is decoded.
class SkiaImageIOService : public Interfaces::Core::IImageIOService {
public:
    // The most bytes held in decoded pixels at once, across every thread: a decode waits
    // until enough earlier ones are done, so many large images decoded in parallel cannot
    // exhaust memory. A full bitmap counts four bytes a pixel (three 24-megapixel bitmaps
    // fit); reading rows counts the strip in hand, or the whole picture for the decoders
    // that hold it before the first row comes out. Something larger than the budget is
    // decoded when nothing else is held.
    static constexpr std::uint64_t MaxBytesInFlight = 300'000'000;
    // The largest image, 150 megapixels, so 108- and 120-megapixel photos take part.
    static constexpr std::uint64_t MaxPixels = 150'000'000;

    SkiaImageIOService() = default;

    Platform::Task<std::shared_ptr<Interfaces::Core::Bitmap>> LoadBitmapAsync(std::shared_ptr<Platform::Storage::StorageFile> file) override;
    Platform::Task<Interfaces::Core::EncodedImage> LoadImageAsync(std::shared_ptr<Platform::Storage::StorageFile> file) override;
    Platform::Task<std::shared_ptr<Interfaces::Core::Bitmap>> LoadBitmapFromBufferAsync(std::shared_ptr<Platform::Storage::StorageFile> file) override;
    std::shared_ptr<Interfaces::Core::Bitmap> LoadBitmap(const std::string& path) override;
    void ReadRows(const std::string& path, Interfaces::Core::IImageRowReader& reader) override;

    static Interfaces::Core::EncodedImage LoadImage(const std::string& path);
    static std::shared_ptr<Interfaces::Core::Bitmap> LoadBitmapFromBuffer(const std::string& path);
};

} // namespace Velmora::Services::IO
