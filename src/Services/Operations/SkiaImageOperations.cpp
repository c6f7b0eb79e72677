/*
 * Measures bitmaps for comparison (a small grey copy, the mean colour of the centre third, the
 * dominant colours) and parses hex colours. The grey copy and the centre colour can come from a
 * whole bitmap or from rows as they are decoded; both ways go through GrayHeight, CentreThird and
 * ColourSums, so they share geometry and arithmetic. On the row path Begin comes first, then the
 * rows from top to bottom, and only then Gray or CentreColour. Grey copies are made by
 * MediumQualityResampler, while the dominant colours are counted on an image resized by libvips.
 */
#include "Services/Operations/SkiaImageOperations.h"

#include "Services/Operations/MediumQualityResampler.h"
#include "Services/Operations/VipsImaging.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <stdexcept>

namespace Velmora::Services::Operations {

using Interfaces::Core::AlphaType;
using Interfaces::Core::Bitmap;
using Interfaces::Core::Color;
using Interfaces::Core::ColorType;
using vips::VImage;

namespace {

void RequireBitmap(const Bitmap* bitmap) {
    if (bitmap == nullptr) throw std::invalid_argument("Value cannot be null. (Parameter 'bitmap')");
}

// The centre third of a W x H image: columns x0 up to x1 and rows y0 up to y1, exclusive.
struct CentreThird {
    std::int32_t x0, x1, y0, y1;
    // Integer division rounds both edges down: a width of 100 gives columns 33 to 65, a width of 2
    // gives column 0 alone, and a width of 1 gives none. Count is then 0, which callers must rule
    // out before asking for a mean.
    CentreThird(std::int32_t W, std::int32_t H) : x0(W / 3), x1((2 * W) / 3), y0(H / 3), y1((2 * H) / 3) {}
    std::int64_t Count() const { return static_cast<std::int64_t>(y1 - y0) * (x1 - x0); }
};

// Sums the red, green and blue bytes of one row's centre columns.
struct ColourSums {
    // 32-bit sums would overflow after about 16.8 million white pixels, fewer than the centre of a
    // large image can hold.
    std::uint64_t r = 0, g = 0, b = 0;
    void Add(const std::uint8_t* row, std::int32_t x0, std::int32_t x1, int bytesPerPixel) {
        // A grey byte counts for all three channels, so the mean comes out as a grey.
        if (bytesPerPixel == 1) {
            for (std::int32_t x = x0; x < x1; ++x) {
                r += row[x];
                g += row[x];
                b += row[x];
            }
            return;
        }
        // Starts at the first byte of pixel x0. A fourth byte per pixel is stepped over, so alpha
        // does not weight the sums.
        const std::uint8_t* p = row + static_cast<std::size_t>(bytesPerPixel) * x0;
        for (std::int32_t x = x0; x < x1; ++x, p += bytesPerPixel) {
            r += p[0];
            g += p[1];
            b += p[2];
        }
    }
    // The division truncates: a sum of 509 over 2 pixels gives 254. The count must be above zero.
    Color Mean(std::int64_t count) const {
        const auto n = static_cast<std::uint64_t>(count);
        return Interfaces::Core::MakeColor(static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n),
                                           static_cast<std::uint8_t>(b / n));
    }
};

// Both centre measures raise this before dividing, so an image one pixel wide or high fails alike
// on either path.
[[noreturn]] void ThrowEmptyCentre() { throw std::domain_error("Attempted to divide by zero."); }

// The grey copy's height, or a failure for an image too tall for its width.
std::int32_t GrayHeight(std::int32_t width, std::int32_t height, std::int32_t w) {
    // At a grey width of 100, a 10 x 10000 image gives exactly 100000 rows and passes; 10 x 20000
    // gives 200000 and is refused.
    const std::int32_t h = SkiaImageOperations::ScaledHeight(width, height, w);
    // A very narrow, very tall image would scale to millions of rows; it cannot be compared
    // with photos anyway, and its grey copy could exhaust memory.
    if (h > SkiaImageOperations::MaxGrayHeight) {
        throw std::runtime_error("The image is too tall for its width to be compared: " + std::to_string(width) +
                                 " x " + std::to_string(height) + ".");
    }
    return h;
}

// Both measures of an image taken from its rows as they are decoded. A failure either
// measure would raise on the whole bitmap is kept until that measure is asked for, so a
// decoding failure still comes first, as when the bitmap is decoded before it is measured.
class RowMeasures : public Interfaces::Core::IImageRowMeasures {
public:
    // A width of 0 or less means 100, as in ConvertToGrayScale, so both paths give grey copies of
    // one size.
    explicit RowMeasures(std::int32_t targetWidth) : targetWidth_(targetWidth <= 0 ? 100 : targetWidth) {}

    void Begin(std::int32_t width, std::int32_t height, int bytesPerPixel, AlphaType alpha) override {
        if (width <= 0 || height <= 0) {
            grayError_ = std::make_exception_ptr(std::invalid_argument("Bitmap has invalid dimensions. (Parameter 'bitmap')"));
        }
        // Set even after a grey failure, because Row reads it unchecked and the centre colour does
        // not depend on the grey copy.
        centre_.emplace(width, height);
        bytesPerPixel_ = bytesPerPixel;
        if (grayError_) return;
        // A failure here leaves the reducer empty; the rows still feed the centre sums, so
        // CentreColour can answer although Gray will throw.
        try {
            grayHeight_ = GrayHeight(width, height, targetWidth_);
            reducer_.emplace(width, height, bytesPerPixel, alpha == AlphaType::Unpremul, targetWidth_, grayHeight_);
        } catch (...) {
            grayError_ = std::current_exception();
        }
    }

    // Begin must have run. The row number only decides whether the row belongs to the centre; the
    // reducer is not told it, so rows must come in order with none left out.
    void Row(std::int32_t y, const std::uint8_t* pixels) override {
        if (y >= centre_->y0 && y < centre_->y1) sums_.Add(pixels, centre_->x0, centre_->x1, bytesPerPixel_);
        if (reducer_) reducer_->AddRow(pixels);
    }

    // Divides by the pixel count of the whole centre, not by the rows received, so the result is
    // right only after the last centre row.
    Color CentreColour() override {
        if (!centre_) throw std::logic_error("No image was read.");
        if (centre_->Count() <= 0) ThrowEmptyCentre();
        return sums_.Mean(centre_->Count());
    }

    std::shared_ptr<Bitmap> Gray() override {
        // The kept failure goes first: the reducer is empty after one, and the next check would
        // wrongly report that no image was read.
        if (grayError_) std::rethrow_exception(grayError_);
        if (!reducer_) throw std::logic_error("No image was read.");
        const int bands = reducer_->Bands();
        return MediumQualityResampler::ToGray(reducer_->Finish(), bands, targetWidth_, grayHeight_);
    }

private:
    std::int32_t targetWidth_;
    std::int32_t grayHeight_ = 0;
    int bytesPerPixel_ = 4;
    // Empty until Begin, which is how CentreColour tells that no image was read.
    std::optional<CentreThird> centre_;
    ColourSums sums_;
    std::optional<MediumQualityResampler::Reducer> reducer_;
    std::exception_ptr grayError_;
};

// Gives 0 to 15, or -1 for any other character; 'b' gives 1 + 10 = 11.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Keeps the aspect ratio: 4000 x 3000 at width 100 gives 0.025 * 3000 = 75 rows. Unless the sides
// are equal, the width must not be zero.
std::int32_t SkiaImageOperations::ScaledHeight(std::int32_t width, std::int32_t height, std::int32_t targetWidth) {
    if (width == height) return targetWidth;
    // nearbyint rounds to the nearest integer with ties to even (the default rounding mode).
    const double h = std::nearbyint(static_cast<double>(targetWidth) / width * height);
    // Saturates instead of overflowing; ConvertToGrayScale refuses such heights anyway.
    if (h >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    // A very flat image still gets one row: 400 x 1 at width 100 rounds 0.25 down to 0.
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(h));
}

std::shared_ptr<Bitmap> SkiaImageOperations::ConvertToGrayScale(const Bitmap* bitmap, std::int32_t targetWidth) {
    RequireBitmap(bitmap);
    if (bitmap->Width <= 0 || bitmap->Height <= 0)
        throw std::invalid_argument("Bitmap has invalid dimensions. (Parameter 'bitmap')");
    const std::int32_t w = targetWidth <= 0 ? 100 : targetWidth;
    // The height is checked before the resampler is called, so an image that is too tall throws
    // before any grey copy is begun.
    return MediumQualityResampler::GrayCopy(*bitmap, w, GrayHeight(bitmap->Width, bitmap->Height, w));
}

bool SkiaImageOperations::TryParseHexColor(const std::string& hex, std::uint8_t& r, std::uint8_t& g,
                                           std::uint8_t& b) {
    // Cleared first, so after a failed parse the channels not reached hold 0 and not the caller's
    // old values.
    r = g = b = 0;
    auto first = std::find_if_not(hex.begin(), hex.end(), [](unsigned char c) { return std::isspace(c); });
    // base() gives the position just past the last character that is not a space. For blank text
    // the two ends cross, hence the >= below.
    auto last = std::find_if_not(hex.rbegin(), hex.rend(), [](unsigned char c) { return std::isspace(c); }).base();
    if (first >= last) return false;
    std::string text(first, last);
    if (text.front() == '#') text.erase(0, 1);
    // The short form doubles each digit: "fa0" becomes "ffaa00".
    if (text.size() == 3) text = std::string{text[0], text[0], text[1], text[1], text[2], text[2]};
    if (text.size() != 6) return false;
    // The pairs are parsed in turn; a pair that fails ends the parse, keeping the ones before.
    std::uint8_t* channels[3] = {&r, &g, &b};
    for (int i = 0; i < 3; ++i) {
        // "12GG34" sets red to 1 * 16 + 2 = 18, then fails at "GG" with green and blue still 0.
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        *channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

// Shrinks the bitmap, groups its pixels by the top bits of each channel and returns the mean
// colours of the fullest groups with their shares of the counted pixels. The shares add up to less
// than 1 when groups are left out.
std::vector<std::pair<Color, float>> SkiaImageOperations::GetDomColors(const Bitmap* bitmap, std::int32_t colorCount,
                                                                       std::int32_t targetWidth,
                                                                       std::int32_t quantBits,
                                                                       std::uint8_t alphaThreshold) {
    RequireBitmap(bitmap);
    if (colorCount <= 0) return {};
    if (bitmap->Width <= 0 || bitmap->Height <= 0)
        throw std::invalid_argument("Bitmap has invalid dimensions. (Parameter 'bitmap')");
    // Kept between 1 and the bitmap's own width, so the image is not enlarged and a target of 0 or
    // less gives one column.
    const std::int32_t w = std::max(1, std::min(targetWidth, bitmap->Width));
    const std::int32_t h = std::max<std::int32_t>(
        1, static_cast<std::int32_t>(std::nearbyint(static_cast<double>(w) / bitmap->Width * bitmap->Height)));
    VImage source = VipsImaging::FromBitmap(*bitmap);
    if (bitmap->ColorType == ColorType::Gray8) source = source.colourspace(VIPS_INTERPRETATION_sRGB);
    // An opaque alpha is added because the counting loop steps four bytes per pixel; at 255 it
    // passes every threshold.
    if (source.bands() == 3) source = source.bandjoin_const({255});
    VImage resized = VipsImaging::ResizeExact(source, w, h).cast(VIPS_FORMAT_UCHAR);
    std::size_t size = 0;
    void* memory = resized.write_to_memory(&size);
    if (memory == nullptr) throw std::logic_error("Resize returned null");
    // The buffer belongs to the caller and is released with g_free, also when the counting below
    // throws.
    std::unique_ptr<void, decltype(&g_free)> owned(memory, &g_free);
    const auto* px = static_cast<const std::uint8_t*>(memory);

    const int bits = std::clamp(quantBits, 1, 6);
    const int shift = 8 - bits;
    struct Bucket {
        std::uint64_t count = 0, r = 0, g = 0, b = 0;
        std::size_t firstSeen = 0;
    };
    std::map<std::uint32_t, Bucket> buckets;
    std::uint64_t counted = 0;
    for (std::size_t i = 0; i + 3 < size; i += 4) {
        if (px[i + 3] < alphaThreshold) continue;
        // Packs the kept top bits of the three channels into one number. With 4 bits, (200, 100,
        // 50) gives 12, 6 and 3, so the key is 12 * 256 + 6 * 16 + 3 = 3171.
        const std::uint32_t key = (px[i] >> shift) << (2 * bits) | (px[i + 1] >> shift) << bits | px[i + 2] >> shift;
        auto [it, inserted] = buckets.try_emplace(key);
        if (inserted) it->second.firstSeen = i;
        it->second.count++;
        it->second.r += px[i];
        it->second.g += px[i + 1];
        it->second.b += px[i + 2];
        counted++;
    }
    std::vector<Bucket> sorted;
    for (auto& [key, bucket] : buckets) sorted.push_back(bucket);
    // Fullest first; among equal counts the bucket whose first pixel comes earlier in the image
    // wins, so ties do not depend on the key's value.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Bucket& a, const Bucket& b) {
        return a.count != b.count ? a.count > b.count : a.firstSeen < b.firstSeen;
    });
    std::vector<std::pair<Color, float>> result;
    // When no pixel reaches the alpha threshold there are no buckets, so the result is empty and
    // nothing is divided by a zero count.
    for (std::size_t i = 0; i < sorted.size() && i < static_cast<std::size_t>(colorCount); ++i) {
        const Bucket& bucket = sorted[i];
        // The sums hold full channel values, so the colour is the pixels' true average and not the
        // bucket's corner. It is rounded to nearest, unlike ColourSums::Mean.
        auto mean = [&](std::uint64_t sum) {
            return static_cast<std::uint8_t>(std::nearbyint(static_cast<double>(sum) / bucket.count));
        };
        result.emplace_back(Interfaces::Core::MakeColor(mean(bucket.r), mean(bucket.g), mean(bucket.b)),
                            static_cast<float>(bucket.count) / static_cast<float>(counted));
    }
    return result;
}

// The counterpart of RowMeasures::CentreColour for a bitmap already in memory.
Color SkiaImageOperations::GetCropRectColDelta(const Bitmap* bitmap) {
    RequireBitmap(bitmap);
    const CentreThird centre(bitmap->Width, bitmap->Height);
    if (centre.Count() <= 0) ThrowEmptyCentre();
    ColourSums sums;
    const int bytesPerPixel = Bitmap::BytesPerPixel(bitmap->ColorType);
    for (std::int32_t y = centre.y0; y < centre.y1; ++y) sums.Add(bitmap->Row(y), centre.x0, centre.x1, bytesPerPixel);
    return sums.Mean(centre.Count());
}

// Each object serves one image: Begin does not clear the colour sums, so the next image needs a
// new one.
std::unique_ptr<Interfaces::Core::IImageRowMeasures> SkiaImageOperations::BeginRowMeasures(std::int32_t targetWidth) {
    return std::make_unique<RowMeasures>(targetWidth);
}

} // namespace Velmora::Services::Operations
