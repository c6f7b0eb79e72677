/*
 * Checks that image files on disk come back as tightly packed 8-bit RGBA bitmaps, as encoded
 * images or as a stream of rows, and that bad files fail in a fixed way. The usual path is to
 * build a libvips picture, save it into a temporary directory, load it through the service and
 * compare pixels with the picture it came from. Broken inputs are written byte by byte instead,
 * some with hand-made PNG and BMP headers. Undecodable content must raise ImageDecodeException
 * carrying the path, while storage failures keep their own types. The bitmap serves as the
 * reference for the buffered and row-by-row readings.
 */
#include "ImageTestFiles.h"
#include "Interfaces/Core/ImageDecodeException.h"
#include "Platform/Storage/StorageErrors.h"
#include "Services/IO/SkiaImageIOService.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace Velmora;
using Interfaces::Core::AlphaType;
using Interfaces::Core::Bitmap;
using Interfaces::Core::ColorType;
using Interfaces::Core::ImageDecodeException;
using Services::IO::SkiaImageIOService;

namespace {

// Compares the three colour channels of one pixel and leaves alpha to the caller. The offset 4 * x
// assumes a four-byte bitmap, and the source needs at least three bands, since getpoint returns
// one double per band. EXPECT rather than ASSERT lets a mismatch in one channel still report the
// others.
void ExpectPixelNear(const Bitmap& bitmap, int x, int y, const vips::VImage& source, int tolerance) {
    const auto expected = source.getpoint(x, y);
    const std::uint8_t* p = bitmap.Row(y) + 4 * x;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], expected[c], tolerance) << "channel " << c << " at " << x << "," << y;
}

// Passes when LoadBitmap throws ImageDecodeException with exactly this message, path included.
// ADD_FAILURE records a failure without throwing, so the catch cannot swallow it. An exception of
// another type leaves this helper and fails the test that called it.
void ExpectDecodeFailure(SkiaImageIOService& io, const std::string& path) {
    try {
        io.LoadBitmap(path);
        ADD_FAILURE() << "decoded " << path;
    } catch (const ImageDecodeException& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to decode image: " + path);
    }
}

// Replaces whatever the file held. Binary mode keeps line ends and control bytes as given, and the
// temporary stream closes at the end of the statement, so the content is complete on disk when the
// caller loads it.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// PNG stores its integers with the high byte first: 20000 is 0x4E20 and becomes 00 00 4E 20. Each
// cast keeps the low eight bits of the shifted value.
std::string BigEndian32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// The order BMP uses, low byte first: 20000 becomes 20 4E 00 00.
std::string LittleEndian32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// A PNG signature and a valid header chunk announcing width x height, followed by junk.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    // Depth 8 and colour type 2 (RGB), then default compression, filter and no interlacing. The
    // explicit length 5 is needed because the literal contains zero bytes, which would otherwise
    // end the string early.
    std::string chunk = "IHDR" + BigEndian32(width) + BigEndian32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    // A PNG checksum covers the chunk type and its data but not the length field, which is why
    // "IHDR" is part of the chunk here and the length is added afterwards. A wrong checksum could
    // get the file refused for that reason instead of for its size.
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    // The length 13 counts the data alone: 4 bytes of width, 4 of height and the 5 bytes after
    // them.
    return std::string("\x89PNG\r\n\x1a\n", 8) + BigEndian32(13) + chunk + BigEndian32(static_cast<std::uint32_t>(crc)) +
           std::string(64, '\0');
}

// A BMP file and info header announcing width x height at 24 bits, with a few pixel bytes.
std::string BmpHeader(std::uint32_t width, std::uint32_t height) {
    // The info header must fill the 40 bytes it declares: three 4-byte fields, 4 bytes for one
    // plane and 24 bits (0x18), and 24 zero bytes, the first four of which mean uncompressed.
    std::string info = LittleEndian32(40) + LittleEndian32(width) + LittleEndian32(height) +
                       std::string("\x01\x00\x18\x00", 4) + std::string(24, '\0');
    // The file header takes 2 + 4 + 4 + 4 = 14 bytes, so pixels start at 14 + 40 = 54 and the
    // declared file size adds the 64 pixel bytes that follow.
    return "BM" + LittleEndian32(54 + 64) + LittleEndian32(0) + LittleEndian32(54) + info + std::string(64, '\x7f');
}

} // namespace

// Every format of the image scan decodes to a full-size sRGB bitmap of four bytes per pixel.
TEST(ImageIO, DecodesEveryScannedFormat) {
    Tests::TempDir dir;
    SkiaImageIOService io;
    const auto source = Tests::PhotoLike(64, 48, 1);
    struct Case {
        const char* name;
        int tolerance;
    };
    // The tolerance is the allowed difference per channel. Lossless formats must match exactly,
    // while JPEG and HEIF compression and the GIF palette of at most 256 colours change the
    // values.
    const Case cases[] = {{"a.png", 0}, {"a.jpg", 16}, {"a.jpeg", 16}, {"a.gif", 40}, {"a.tif", 0},
                          {"a.tiff", 0}, {"a.bmp", 0}, {"a.heic", 30}, {"a.heif", 30}};
    int skipped = 0;
    for (const auto& c : cases) {
        const std::string path = (dir.Path() / c.name).string();
        // Whether a format can be written depends on how libvips was built, so an unwritable one
        // is counted and reported instead of failing the test.
        if (!Tests::SaveImage(source, path)) {
            ++skipped;
            std::cout << "libvips cannot write " << c.name << "; not checked\n";
            continue;
        }
        SCOPED_TRACE(c.name);
        auto bitmap = io.LoadBitmap(path);
        // An assertion, because the lines below dereference the pointer.
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->Width, 64);
        EXPECT_EQ(bitmap->Height, 48);
        EXPECT_EQ(bitmap->ColorType, ColorType::Rgba8888);
        EXPECT_EQ(bitmap->RowBytes, 64 * 4);
        EXPECT_EQ(bitmap->AlphaType, AlphaType::Opaque);
        // The alpha byte of pixel (30, 20): 4 * 30 bytes into the row, then 3 past red, green and
        // blue.
        EXPECT_EQ(bitmap->Row(20)[4 * 30 + 3], 255);
        for (auto [x, y] : {std::pair{5, 5}, std::pair{32, 24}, std::pair{60, 40}})
            ExpectPixelNear(*bitmap, x, y, source, c.tolerance);
    }
    // The test counts as skipped only if every case was passed over; a single written format is
    // enough for a real result.
    if (skipped == static_cast<int>(std::size(cases))) GTEST_SKIP() << "no format could be written";
}

TEST(ImageIO, KeepsAlphaAndNormalisesGreyAndSixteenBitImages) {
    Tests::TempDir dir;
    SkiaImageIOService io;
    const auto colour = Tests::PhotoLike(20, 10);
    // A black image times 1 plus 77 gives a constant alpha band. The linear step yields floating
    // point, so the cast brings the band back to 8 bits before it is joined to the colours.
    const auto alpha = vips::VImage::black(20, 10).linear(1.0, 77.0).cast(VIPS_FORMAT_UCHAR);
    const std::string withAlpha = (dir.Path() / "alpha.png").string();
    ASSERT_TRUE(Tests::SaveImage(colour.bandjoin(alpha), withAlpha));
    auto bitmap = io.LoadBitmap(withAlpha);
    EXPECT_EQ(bitmap->AlphaType, AlphaType::Unpremul);
    // Alpha 77 also makes premultiplying visible: a channel of 200 would drop to about 200 * 77 /
    // 255 = 60, which the zero tolerance below would catch.
    EXPECT_EQ(bitmap->Row(3)[4 * 7 + 3], 77);
    // Colour channels stay unpremultiplied.
    ExpectPixelNear(*bitmap, 7, 3, colour, 0);

    const std::string grey = (dir.Path() / "grey.png").string();
    // One grey band has to be spread over three equal colour channels, with opaque alpha filled
    // in.
    ASSERT_TRUE(Tests::SaveImage(colour.colourspace(VIPS_INTERPRETATION_B_W), grey));
    bitmap = io.LoadBitmap(grey);
    const std::uint8_t* p = bitmap->Row(4) + 4 * 9;
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    EXPECT_EQ(p[3], 255);

    const std::string deep = (dir.Path() / "deep.png").string();
    ASSERT_TRUE(Tests::SaveImage(colour.colourspace(VIPS_INTERPRETATION_RGB16), deep));
    bitmap = io.LoadBitmap(deep);
    // Eighty bytes for 20 pixels means one byte per channel; keeping 16 bits would take 160. The
    // tolerance of 1 below leaves room for rounding on the way from 8 bits to 16 and back.
    EXPECT_EQ(bitmap->RowBytes, 20 * 4);
    ExpectPixelNear(*bitmap, 9, 4, colour, 1);
}

TEST(ImageIO, UndecodableFilesFailWithTheirPath) {
    Tests::TempDir dir;
    SkiaImageIOService io;
    const auto source = Tests::PhotoLike(40, 30);
    std::string jpeg = (dir.Path() / "cut.jpg").string();
    ASSERT_TRUE(Tests::SaveImage(source, jpeg));
    const std::string whole = Tests::ReadFile(jpeg);

    struct Case {
        const char* name;
        std::string bytes;
    };
    // The last two PNG cases sit just past the 150 megapixel limit: 150,000,001 x 1 exceeds it by
    // one pixel, and 15000 x 10001 makes 150,015,000. One is extreme in a single dimension, the
    // other is ordinary in both, so the limit has to apply to the product.
    const Case cases[] = {
        {"text.jpg", "this is not a picture\n"},
        {"empty.png", ""},
        {"header-only.jpg", whole.substr(0, 20)},
        // Formats outside the scanned list are refused even when libvips could read them.
        {"drawing.png", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\"/></svg>"},
        {"table.jpg", "1 2 3\n4 5 6\n"},
        // Headers announcing 20000 x 20000 (400 megapixels) are refused before decoding.
        {"huge.png", PngHeader(20000, 20000)},
        {"huge.bmp", BmpHeader(20000, 20000)},
        {"wide.png", PngHeader(150'000'001, 1)},
        {"beyond.png", PngHeader(15000, 10001)},
    };
    for (const auto& c : cases) {
        const std::string path = (dir.Path() / c.name).string();
        WriteBytes(path, c.bytes);
        SCOPED_TRACE(c.name);
        ExpectDecodeFailure(io, path);
        // The static entry points must refuse the same files. Here the exception type is checked,
        // not its message.
        EXPECT_THROW(SkiaImageIOService::LoadBitmapFromBuffer(path), ImageDecodeException);
        EXPECT_THROW(SkiaImageIOService::LoadImage(path), ImageDecodeException);
    }
    // Exactly 150 megapixels is still allowed by the header check (the decoder then finds no
    // pixel data in this stub).
    const std::string limit = (dir.Path() / "limit.png").string();
    WriteBytes(limit, PngHeader(15000, 10000));
    ExpectDecodeFailure(io, limit);
}

// A phone photo of 120 megapixels is decoded at full size.
TEST(ImageIO, A120MegapixelPhotoIsDecoded) {
    Tests::TempDir dir;
    const std::string path = (dir.Path() / "big.jpg").string();
    // The picture is built with direct libvips calls, so the library is started first.
    Services::Operations::VipsImaging::EnsureStarted();
    // A plain grey-ish gradient: cheap to make, and the decoder does the full work anyway.
    vips::VImage xy = vips::VImage::xyz(12000, 10000);
    // The sum reaches about 240 + 250 = 490 in the far corner, and the cast clips it to 255. That
    // does no harm, as the test checks dimensions and buffer size rather than pixel values.
    vips::VImage band = (xy[0] / 50 + xy[1] / 40).cast(VIPS_FORMAT_UCHAR);
    // The copy changes the interpretation tag and not the pixels, marking the three joined bands
    // as sRGB colours.
    ASSERT_TRUE(Tests::SaveImage(band.bandjoin(band).bandjoin(band).copy(
                                     vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)),
                                 path, 60));
    SkiaImageIOService io;
    auto bitmap = io.LoadBitmap(path);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width, 12000);
    EXPECT_EQ(bitmap->Height, 10000);
    // 480,000,000 bytes, which still fits the 32-bit unsigned product and leaves no room for row
    // padding.
    EXPECT_EQ(bitmap->Pixels.size(), 12000u * 10000u * 4u);
}

// Storage errors must not be turned into decode errors: a missing file keeps its own type, and a
// directory given as the path raises a storage exception.
TEST(ImageIO, FileFailuresPassThrough) {
    Tests::TempDir dir;
    SkiaImageIOService io;
    const std::string missing = (dir.Path() / "gone.jpg").string();
    EXPECT_THROW(io.LoadBitmap(missing), Platform::Storage::NotFoundException);
    EXPECT_THROW(io.LoadBitmap(dir.Str()), Platform::Storage::StorageException);
}

TEST(ImageIO, AsyncLoadsThroughStorageFiles) {
    auto dispatcher = Tests::TestDispatcher();
    Tests::TempDir dir;
    SkiaImageIOService io;
    const auto source = Tests::PhotoLike(30, 20, 2);
    const std::string path = (dir.Path() / "p.png").string();
    ASSERT_TRUE(Tests::SaveImage(source, path));

    auto fileTask = Platform::Storage::StorageFile::GetFileFromPathAsync(path);
    // The queued work runs while the dispatcher is drained, so this comes before Result() is asked
    // for the file.
    dispatcher->RunUntilIdle();
    auto file = fileTask.Result();

    // All three loads are started before one drain completes them, so they are pending together on
    // the same file.
    auto bitmapTask = io.LoadBitmapAsync(file);
    auto imageTask = io.LoadImageAsync(file);
    auto bufferTask = io.LoadBitmapFromBufferAsync(file);
    dispatcher->RunUntilIdle();
    auto bitmap = bitmapTask.Result();
    auto image = imageTask.Result();
    auto buffered = bufferTask.Result();
    EXPECT_EQ(bitmap->Width, 30);
    EXPECT_EQ(image.Width, 30);
    EXPECT_EQ(image.Height, 20);
    // Data has the size of the file on disk, not of 30 x 20 decoded pixels: the image keeps its
    // encoded bytes.
    EXPECT_EQ(image.Data->size(), Tests::ReadFile(path).size());
    EXPECT_EQ(buffered->Pixels, bitmap->Pixels);

    // The same file object is used after its content changes, so the load has to read the disk
    // again to fail. The exception surfaces from Result(), not from starting the task or draining
    // the dispatcher.
    WriteBytes(path, "broken");
    auto failing = io.LoadBitmapAsync(file);
    dispatcher->RunUntilIdle();
    EXPECT_THROW(failing.Result(), ImageDecodeException);
}

namespace {

// Keeps the rows handed over, widened to four bytes a pixel as the bitmap holds them.
struct RowCollector : Interfaces::Core::IImageRowReader {
    int width = 0, height = 0, bytesPerPixel = 0, rows = 0;
    AlphaType alpha = AlphaType::Opaque;
    std::vector<std::uint8_t> pixels;
    // Must run before the first row, because it sizes the buffer Row writes into. Casting w first
    // makes the whole product std::size_t. The row count is not reset, so a collector fits one
    // successful reading.
    void Begin(std::int32_t w, std::int32_t h, int bpp, AlphaType a) override {
        width = w;
        height = h;
        bytesPerPixel = bpp;
        alpha = a;
        pixels.resize(static_cast<std::size_t>(w) * h * 4);
    }
    // Requires rows from 0 upwards without gaps or repeats, counting them as it checks. At a width
    // of 150, row 2 is stored from byte 2 * 150 * 4 = 1200.
    void Row(std::int32_t y, const std::uint8_t* in) override {
        EXPECT_EQ(y, rows++);
        std::uint8_t* out = &pixels[static_cast<std::size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x, in += bytesPerPixel, out += 4) {
            std::copy_n(in, 3, out);
            out[3] = bytesPerPixel == 4 ? in[3] : 255;
        }
    }
};

} // namespace

// Reading an image row by row gives the very pixels of its decoded bitmap, in order, with
// three bytes a pixel unless it has alpha; it fails where decoding the bitmap fails.
TEST(ImageIO, RowsAreTheDecodedBitmapsRows) {
    Tests::TempDir dir;
    SkiaImageIOService io;
    const auto colour = Tests::PhotoLike(150, 70, 1);
    const auto alpha = vips::VImage::black(150, 70).linear(1.0, 77.0).cast(VIPS_FORMAT_UCHAR);
    struct Case {
        const char* name;
        vips::VImage image;
        int bytesPerPixel;
    };
    // The last column is the expected width of a delivered pixel, not of the stored one: grey,
    // 16-bit and CMYK files all arrive as three bytes, and alpha alone makes it four.
    const Case cases[] = {{"a.jpg", colour, 3},
                          {"a.png", colour, 3},
                          {"a.bmp", colour, 3},
                          {"a.tif", colour, 3},
                          {"alpha.png", colour.bandjoin(alpha), 4},
                          {"grey.png", colour.colourspace(VIPS_INTERPRETATION_B_W), 3},
                          {"deep.png", colour.colourspace(VIPS_INTERPRETATION_RGB16), 3},
                          {"cmyk.jpg", colour.colourspace(VIPS_INTERPRETATION_CMYK), 3}};
    for (const auto& c : cases) {
        const std::string path = (dir.Path() / c.name).string();
        if (!Tests::SaveImage(c.image, path)) continue;
        SCOPED_TRACE(c.name);
        const auto bitmap = io.LoadBitmap(path);
        RowCollector rows;
        io.ReadRows(path, rows);
        EXPECT_EQ(rows.rows, 70);
        EXPECT_EQ(rows.width, bitmap->Width);
        EXPECT_EQ(rows.height, bitmap->Height);
        EXPECT_EQ(rows.bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(rows.alpha, bitmap->AlphaType);
        EXPECT_TRUE(rows.pixels == std::vector<std::uint8_t>(bitmap->Pixels.begin(), bitmap->Pixels.end()));
    }

    RowCollector rows;
    const std::string text = (dir.Path() / "text.jpg").string();
    WriteBytes(text, "this is not a picture\n");
    try {
        io.ReadRows(text, rows);
        ADD_FAILURE();
    } catch (const ImageDecodeException& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to decode image: " + text);
    }
    // Photos cut short: reading their rows fails exactly when decoding their bitmap does.
    for (const char* name : {"whole.jpg", "whole.png"}) {
        const std::string whole = (dir.Path() / name).string();
        ASSERT_TRUE(Tests::SaveImage(Tests::PhotoLike(600, 400, 2), whole));
        const std::string cut = (dir.Path() / ("cut-" + std::string(name))).string();
        WriteBytes(cut, Tests::ReadFile(whole).substr(0, 3000));
        // Whether a cut file still decodes is left open; the two ways of reading just have to
        // agree.
        bool bitmapFailed = false, rowsFailed = false;
        try {
            io.LoadBitmap(cut);
        } catch (const ImageDecodeException&) {
            bitmapFailed = true;
        }
        try {
            RowCollector cutRows;
            io.ReadRows(cut, cutRows);
        } catch (const ImageDecodeException&) {
            rowsFailed = true;
        }
        EXPECT_EQ(rowsFailed, bitmapFailed) << name;
    }
    EXPECT_THROW(io.ReadRows((dir.Path() / "gone.jpg").string(), rows), Platform::Storage::NotFoundException);
}

// libvips sizes the buffers and line caches of a decoder read from top to bottom from its
// tile height; once started for the scan it plans on strips of 16 rows (128 by default), so
// every image decoded at once holds few rows.
TEST(ImageIO, DecodersPlanOnShortStrips) {
    Services::Operations::VipsImaging::EnsureStarted();
    const auto image = Tests::PhotoLike(64, 48);
    int tileWidth = 0, tileHeight = 0, lines = 0;
    vips_get_tile_size(image.get_image(), &tileWidth, &tileHeight, &lines);
    // The bound equals two strips of 16 rows, so even one strip of the default 128 would exceed
    // it.
    EXPECT_LE(lines, 32);
}
