#include "Services/Operations/SkiaImageOperations.h"

#include "Services/Operations/MediumQualityResampler.h"
#include "Services/Operations/VipsImaging.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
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

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::int32_t SkiaImageOperations::ScaledHeight(std::int32_t width, std::int32_t height, std::int32_t targetWidth) {
    if (width == height) return targetWidth;
    // nearbyint rounds to the nearest integer with ties to even (the default rounding mode).
    const double h = std::nearbyint(static_cast<double>(targetWidth) / width * height);
    // Saturates instead of overflowing; ConvertToGrayScale refuses such heights anyway.
    if (h >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(h));
}

std::shared_ptr<Bitmap> SkiaImageOperations::ConvertToGrayScale(const Bitmap* bitmap, std::int32_t targetWidth) {
    RequireBitmap(bitmap);
    if (bitmap->Width <= 0 || bitmap->Height <= 0)
        throw std::invalid_argument("Bitmap has invalid dimensions. (Parameter 'bitmap')");
    const std::int32_t w = targetWidth <= 0 ? 100 : targetWidth;
    const std::int32_t h = ScaledHeight(bitmap->Width, bitmap->Height, w);
    // A very narrow, very tall image would scale to millions of rows; it cannot be compared
    // with photos anyway, and its grey copy could exhaust memory.
    if (h > MaxGrayHeight) {
        throw std::runtime_error("The image is too tall for its width to be compared: " + std::to_string(bitmap->Width) +
                                 " x " + std::to_string(bitmap->Height) + ".");
    }
    return MediumQualityResampler::GrayCopy(*bitmap, w, h);
}

bool SkiaImageOperations::TryParseHexColor(const std::string& hex, std::uint8_t& r, std::uint8_t& g,
                                           std::uint8_t& b) {
    r = g = b = 0;
    auto first = std::find_if_not(hex.begin(), hex.end(), [](unsigned char c) { return std::isspace(c); });
    auto last = std::find_if_not(hex.rbegin(), hex.rend(), [](unsigned char c) { return std::isspace(c); }).base();
    if (first >= last) return false;
    std::string text(first, last);
    if (text.front() == '#') text.erase(0, 1);
    if (text.size() == 3) text = std::string{text[0], text[0], text[1], text[1], text[2], text[2]};
    if (text.size() != 6) return false;
    // The pairs are parsed in turn; a pair that fails ends the parse, keeping the ones before.
    std::uint8_t* channels[3] = {&r, &g, &b};
    for (int i = 0; i < 3; ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        *channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

std::vector<std::pair<Color, float>> SkiaImageOperations::GetDomColors(const Bitmap* bitmap, std::int32_t colorCount,
                                                                       std::int32_t targetWidth,
                                                                       std::int32_t quantBits,
                                                                       std::uint8_t alphaThreshold) {
    RequireBitmap(bitmap);
    if (colorCount <= 0) return {};
    if (bitmap->Width <= 0 || bitmap->Height <= 0)
        throw std::invalid_argument("Bitmap has invalid dimensions. (Parameter 'bitmap')");
    const std::int32_t w = std::max(1, std::min(targetWidth, bitmap->Width));
    const std::int32_t h = std::max<std::int32_t>(
        1, static_cast<std::int32_t>(std::nearbyint(static_cast<double>(w) / bitmap->Width * bitmap->Height)));
    VImage source = VipsImaging::FromBitmap(*bitmap);
    if (bitmap->ColorType == ColorType::Gray8) source = source.colourspace(VIPS_INTERPRETATION_sRGB);
    if (source.bands() == 3) source = source.bandjoin_const({255});
    VImage resized = VipsImaging::ResizeExact(source, w, h).cast(VIPS_FORMAT_UCHAR);
    std::size_t size = 0;
    void* memory = resized.write_to_memory(&size);
    if (memory == nullptr) throw std::logic_error("Resize returned null");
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
    std::stable_sort(sorted.begin(), sorted.end(), [](const Bucket& a, const Bucket& b) {
        return a.count != b.count ? a.count > b.count : a.firstSeen < b.firstSeen;
    });
    std::vector<std::pair<Color, float>> result;
    for (std::size_t i = 0; i < sorted.size() && i < static_cast<std::size_t>(colorCount); ++i) {
        const Bucket& bucket = sorted[i];
        auto mean = [&](std::uint64_t sum) {
            return static_cast<std::uint8_t>(std::nearbyint(static_cast<double>(sum) / bucket.count));
        };
        result.emplace_back(Interfaces::Core::MakeColor(mean(bucket.r), mean(bucket.g), mean(bucket.b)),
                            static_cast<float>(bucket.count) / static_cast<float>(counted));
    }
    return result;
}

Color SkiaImageOperations::GetCropRectColDelta(const Bitmap* bitmap) {
    RequireBitmap(bitmap);
    const std::int32_t W = bitmap->Width;
    const std::int32_t H = bitmap->Height;
    const std::int32_t x0 = W / 3, x1 = (2 * W) / 3;
    const std::int32_t y0 = H / 3, y1 = (2 * H) / 3;
    const std::int64_t count = static_cast<std::int64_t>(y1 - y0) * (x1 - x0);
    if (count <= 0) throw std::domain_error("Attempted to divide by zero.");
    std::uint64_t r = 0, g = 0, b = 0;
    for (std::int32_t y = y0; y < y1; ++y) {
        const std::uint8_t* row = bitmap->Row(y);
        for (std::int32_t x = x0; x < x1; ++x) {
            if (bitmap->ColorType == ColorType::Gray8) {
                r += row[x];
                g += row[x];
                b += row[x];
            } else {
                const std::uint8_t* p = row + 4 * x;
                r += p[0];
                g += p[1];
                b += p[2];
            }
        }
    }
    const auto n = static_cast<std::uint64_t>(count);
    return Interfaces::Core::MakeColor(static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n),
                                       static_cast<std::uint8_t>(b / n));
}

} // namespace Velmora::Services::Operations
