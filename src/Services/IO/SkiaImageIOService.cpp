#include "Services/IO/SkiaImageIOService.h"

#include "Interfaces/Core/ImageDecodeException.h"
#include "Platform/Async/Awaitables.h"
#include "Platform/Storage/RegularFile.h"
#include "Platform/Storage/StorageErrors.h"
#include "Services/Operations/VipsImaging.h"

#include <vips/vips8>

#include <array>
#include <algorithm>
#include <mutex>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::Services::IO {

using Interfaces::Core::AlphaType;
using Interfaces::Core::Bitmap;
using Interfaces::Core::ColorType;
using Interfaces::Core::EncodedImage;
using Interfaces::Core::ImageDecodeException;
using Operations::VipsImaging;
using vips::VImage;

namespace {

// The libvips decoders of the scanned formats. BMP has no decoder of its own in libvips
// and goes through ImageMagick, which is used for nothing else.
constexpr std::array<std::string_view, 6> SourceLoaders{
    "VipsForeignLoadJpegSource", "VipsForeignLoadPngSource",  "VipsForeignLoadNsgifSource",
    "VipsForeignLoadTiffSource", "VipsForeignLoadHeifSource", "VipsForeignLoadWebpSource"};
constexpr std::array<std::string_view, 6> BufferLoaders{
    "VipsForeignLoadJpegBuffer", "VipsForeignLoadPngBuffer",  "VipsForeignLoadNsgifBuffer",
    "VipsForeignLoadTiffBuffer", "VipsForeignLoadHeifBuffer", "VipsForeignLoadWebpBuffer"};

// A 32-bit BMP of the largest size allowed, with room for its headers and palette.
constexpr std::uint64_t MaxBmpFileBytes = SkiaImageIOService::MaxPixels * 4 + (1 << 20);

bool IsAllowed(const char* loader, const std::array<std::string_view, 6>& allowed) {
    if (loader == nullptr) return false;
    for (auto name : allowed)
        if (name == loader) return true;
    return false;
}

class FileDescriptor {
public:
    // A pipe or device where a picture was is refused without blocking.
    explicit FileDescriptor(const std::string& path) : fd_(Platform::Storage::RegularFile::Open(path, O_RDONLY)) {}
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

std::uint64_t FileSize(const FileDescriptor& file, const std::string& path) {
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0)
        Platform::Storage::ThrowForErrno(errno, "Cannot read file", path);
    return static_cast<std::uint64_t>(st.st_size);
}

std::vector<std::uint8_t> ReadAll(const FileDescriptor& file, const std::string& path, std::uint64_t limit) {
    const std::uint64_t size = FileSize(file, path);
    if (size > limit) throw ImageDecodeException(path);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pread(file.Get(), data.data() + done, data.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Platform::Storage::ThrowForErrno(errno, "Cannot read file", path);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    return data;
}

std::uint32_t ReadLe(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// The pixel count a BMP header announces, or nothing when the bytes are not a BMP header.
std::optional<std::uint64_t> BmpPixels(const std::uint8_t* p, std::size_t size) {
    if (size < 26 || p[0] != 'B' || p[1] != 'M') return std::nullopt;
    const std::uint32_t headerSize = ReadLe(p + 14, 4);
    std::int64_t width, height;
    if (headerSize == 12) {
        width = static_cast<std::int16_t>(ReadLe(p + 18, 2));
        height = static_cast<std::int16_t>(ReadLe(p + 20, 2));
    } else {
        width = static_cast<std::int32_t>(ReadLe(p + 18, 4));
        height = static_cast<std::int32_t>(ReadLe(p + 22, 4));
    }
    return static_cast<std::uint64_t>(std::llabs(width)) * static_cast<std::uint64_t>(std::llabs(height));
}

void CheckHeader(const VImage& image, const std::string& path) {
    const auto pixels = static_cast<std::uint64_t>(image.width()) * static_cast<std::uint64_t>(image.height());
    if (image.width() <= 0 || image.height() <= 0 || pixels > SkiaImageIOService::MaxPixels)
        throw ImageDecodeException(path);
}

// Counts the bytes of the decoded bitmaps alive in the process against MaxBytesInFlight.
class ByteBudget {
public:
    void Acquire(std::uint64_t bytes) {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return held_ == 0 || held_ + bytes <= SkiaImageIOService::MaxBytesInFlight; });
        held_ += bytes;
    }
    void Release(std::uint64_t bytes) {
        {
            std::lock_guard lock(mutex_);
            held_ -= bytes;
        }
        freed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    std::uint64_t held_ = 0;
};

ByteBudget& Budget() {
    static ByteBudget budget;
    return budget;
}

AlphaType AlphaOf(const VImage& image) {
    return image.bands() == 2 || image.bands() >= 4 ? AlphaType::Unpremul : AlphaType::Opaque;
}

// A loaded header turned into 8-bit sRGB with three bands, or four with alpha kept.
struct Normalised {
    VImage image;
    AlphaType alpha;
    int bands;
};

Normalised Normalise(VImage image) {
    const AlphaType alpha = AlphaOf(image);
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB || image.format() != VIPS_FORMAT_UCHAR)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    if (image.bands() > 4) image = image.extract_band(0, VImage::option()->set("n", 4));
    const int bands = image.bands();
    if (bands != 3 && bands != 4) throw std::runtime_error("unexpected band count");
    return {image, alpha, bands};
}

// Decodes the image strip by strip, handing each row's pixels (bands bytes a pixel) to
// row(y, pixels) in order; only one strip of pixels is held at a time.
template <typename RowFn>
void ForEachRow(const VImage& image, RowFn&& row) {
    std::unique_ptr<VipsRegion, decltype(&g_object_unref)> region(vips_region_new(image.get_image()), &g_object_unref);
    if (!region) throw vips::VError();
    const int width = image.width();
    const int height = image.height();
    // Short strips keep the buffers of every step of libvips's pipeline small.
    constexpr int Strip = 16;
    for (int top = 0; top < height; top += Strip) {
        VipsRect rect{0, top, width, std::min(Strip, height - top)};
        if (vips_region_prepare(region.get(), &rect) != 0) throw vips::VError();
        for (int y = top; y < top + rect.height; ++y)
            row(y, reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region.get(), 0, y)));
    }
}

// Decodes a loaded header into an sRGB bitmap of four bytes per pixel, alpha kept.
std::shared_ptr<Bitmap> Decode(VImage loaded) {
    const auto [image, alpha, bands] = Normalise(std::move(loaded));

    // The bitmap's bytes count against the process-wide budget until the bitmap is gone.
    // The pixels are read strip by strip straight into the bitmap (written once, alpha added
    // on the way), so no full-size buffer of libvips's is held beside it.
    const auto width = image.width();
    const auto height = image.height();
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const std::uint64_t bytes = pixels * 4;
    Budget().Acquire(bytes);
    std::shared_ptr<Bitmap> bitmap(new Bitmap, [bytes](Bitmap* b) {
        delete b;
        Budget().Release(bytes);
    });
    bitmap->Width = width;
    bitmap->Height = height;
    bitmap->RowBytes = width * 4;
    bitmap->ColorType = ColorType::Rgba8888;
    bitmap->AlphaType = alpha;
    bitmap->Pixels.resize(static_cast<std::size_t>(bytes)); // not zero-filled: every byte is written below
    ForEachRow(image, [&, bands = bands](int y, const std::uint8_t* in) {
        std::uint8_t* out = bitmap->Pixels.data() + static_cast<std::size_t>(y) * bitmap->RowBytes;
        if (bands == 4) {
            std::memcpy(out, in, static_cast<std::size_t>(width) * 4);
        } else {
            for (int x = 0; x < width; ++x, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            }
        }
    });
    return bitmap;
}

// Holds bytes of the process-wide budget for as long as it lives.
class BudgetShare {
public:
    explicit BudgetShare(std::uint64_t bytes) : bytes_(bytes) { Budget().Acquire(bytes_); }
    ~BudgetShare() { Budget().Release(bytes_); }
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;

private:
    std::uint64_t bytes_;
};

// Hands a loaded header's rows to the reader as they are decoded. What the decoding holds
// counts against the budget: the strip in hand and the rows the decoder's pipeline keeps
// (counted as 256 rows in all, see VipsImaging) for the decoders that go from top to bottom, and
// the whole picture as well for the others, which decode it before the first row comes out.
void Stream(VImage loaded, bool topToBottom, Interfaces::Core::IImageRowReader& reader) {
    const auto width = static_cast<std::uint64_t>(loaded.width());
    const auto height = static_cast<std::uint64_t>(loaded.height());
    const std::uint64_t rows = width * std::min<std::uint64_t>(height, 256) * 4;
    BudgetShare share(rows + (topToBottom ? 0 : width * height * 4));
    const auto [image, alpha, bands] = Normalise(std::move(loaded));
    reader.Begin(image.width(), image.height(), bands, alpha);
    ForEachRow(image, [&](int y, const std::uint8_t* row) { reader.Row(y, row); });
}

// Whether the decoder gives the rows from top to bottom without first decoding the whole
// picture: JPEG, and PNG unless interlaced. A TIFF may hold its picture in one strip or in
// large tiles, so it counts as decoded whole.
bool DecodesTopToBottom(const char* loader, const VImage& image) {
    const std::string_view name = loader == nullptr ? "" : loader;
    if (name == "VipsForeignLoadJpegSource") return true;
    if (name != "VipsForeignLoadPngSource") return false;
    int interlaced = 0;
    return vips_image_get_typeof(image.get_image(), "interlaced") == 0 ||
           (vips_image_get_int(image.get_image(), "interlaced", &interlaced) == 0 && interlaced == 0);
}

// Loads the header of an in-memory file with one of the allowed decoders; the buffer must
// outlive the image.
VImage HeaderFromBuffer(const std::vector<std::uint8_t>& data, const std::string& path) {
    if (data.empty()) throw ImageDecodeException(path);
    if (auto pixels = BmpPixels(data.data(), data.size())) {
        if (*pixels == 0 || *pixels > SkiaImageIOService::MaxPixels) throw ImageDecodeException(path);
        VipsBlob* blob = vips_blob_new(nullptr, data.data(), data.size());
        VImage image;
        try {
            image = VImage::magickload_buffer(blob, VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        } catch (...) {
            vips_area_unref(VIPS_AREA(blob));
            throw;
        }
        vips_area_unref(VIPS_AREA(blob));
        return image;
    }
    if (!IsAllowed(vips_foreign_find_load_buffer(data.data(), data.size()), BufferLoaders))
        throw ImageDecodeException(path);
    return VImage::new_from_buffer(data.data(), data.size(), "",
                                   VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
}

template <typename F>
auto Guarded(const std::string& path, F&& work) {
    VipsImaging::EnsureStarted();
    try {
        return work();
    } catch (const vips::VError&) {
        vips_error_clear();
        throw ImageDecodeException(path);
    } catch (const std::runtime_error& e) {
        if (dynamic_cast<const Platform::Storage::StorageException*>(&e) != nullptr) throw;
        if (dynamic_cast<const ImageDecodeException*>(&e) != nullptr) throw;
        throw ImageDecodeException(path);
    }
}

} // namespace

namespace {

// Opens the file and loads its header with one of the allowed decoders, checked for size;
// then hands the image and the decoder's name to use. A BMP is read into memory whole (it goes through ImageMagick);
// everything else is decoded from the file as the pixels are asked for.
template <typename UseFn>
auto WithHeader(const std::string& path, UseFn&& use) {
    FileDescriptor file(path);
    // Peek at the first bytes: BMP goes through its own header check and ImageMagick.
    std::uint8_t head[26] = {};
    const ssize_t n = ::pread(file.Get(), head, sizeof head, 0);
    if (n < 0) Platform::Storage::ThrowForErrno(errno, "Cannot read file", path);
    if (BmpPixels(head, static_cast<std::size_t>(n))) {
        const auto data = ReadAll(file, path, MaxBmpFileBytes);
        VImage image = HeaderFromBuffer(data, path);
        CheckHeader(image, path);
        return use(std::move(image), "VipsForeignLoadMagickBuffer");
    }
    vips::VSource source = vips::VSource::new_from_descriptor(file.Get());
    const char* loader = vips_foreign_find_load_source(source.get_source());
    if (!IsAllowed(loader, SourceLoaders)) throw ImageDecodeException(path);
    VImage image = VImage::new_from_source(source, "", VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    CheckHeader(image, path);
    return use(std::move(image), loader);
}

} // namespace

std::shared_ptr<Bitmap> SkiaImageIOService::LoadBitmap(const std::string& path) {
    return Guarded(path, [&] { return WithHeader(path, [](VImage image, const char*) { return Decode(std::move(image)); }); });
}

void SkiaImageIOService::ReadRows(const std::string& path, Interfaces::Core::IImageRowReader& reader) {
    Guarded(path, [&] { WithHeader(path, [&](VImage image, const char* loader) {
            const bool topToBottom = DecodesTopToBottom(loader, image);
            Stream(std::move(image), topToBottom, reader);
        }); });
}

EncodedImage SkiaImageIOService::LoadImage(const std::string& path) {
    return Guarded(path, [&] {
        FileDescriptor file(path);
        auto data = std::make_shared<std::vector<std::uint8_t>>(ReadAll(file, path, MaxBmpFileBytes));
        VImage image = HeaderFromBuffer(*data, path);
        CheckHeader(image, path);
        EncodedImage result;
        result.Width = image.width();
        result.Height = image.height();
        result.AlphaType = AlphaOf(image);
        result.Data = std::move(data);
        return result;
    });
}

std::shared_ptr<Bitmap> SkiaImageIOService::LoadBitmapFromBuffer(const std::string& path) {
    return Guarded(path, [&] {
        FileDescriptor file(path);
        const auto data = ReadAll(file, path, MaxBmpFileBytes);
        VImage image = HeaderFromBuffer(data, path);
        CheckHeader(image, path);
        return Decode(image);
    });
}

namespace {
std::string PathOf(const std::shared_ptr<Platform::Storage::StorageFile>& file) {
    if (!file) throw std::invalid_argument("Value cannot be null. (Parameter 'file')");
    return file->Path();
}
} // namespace

// The awaiters are named: GCC 12 may destroy an awaited temporary twice.
Platform::Task<std::shared_ptr<Bitmap>> SkiaImageIOService::LoadBitmapAsync(
    std::shared_ptr<Platform::Storage::StorageFile> file) {
    auto work = Platform::RunOnWorker([this, path = PathOf(file)] { return LoadBitmap(path); });
    co_return co_await work;
}

Platform::Task<EncodedImage> SkiaImageIOService::LoadImageAsync(std::shared_ptr<Platform::Storage::StorageFile> file) {
    auto work = Platform::RunOnWorker([path = PathOf(file)] { return LoadImage(path); });
    co_return co_await work;
}

Platform::Task<std::shared_ptr<Bitmap>> SkiaImageIOService::LoadBitmapFromBufferAsync(
    std::shared_ptr<Platform::Storage::StorageFile> file) {
    auto work = Platform::RunOnWorker([path = PathOf(file)] { return LoadBitmapFromBuffer(path); });
    co_return co_await work;
}

} // namespace Velmora::Services::IO
