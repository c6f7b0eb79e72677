/*
 * Reduces bitmaps and colours to small numeric measures: window means, pixel samples and their
 * norms, a 64-bit hash from a cosine transform, and a colour distance that ignores lightness. The
 * methods keep no state and build on one another: the centre window feeds its norm, and the
 * spiral's points are turned into values, then coefficients, then one norm. The hash first brings
 * its input to a square size through MediumQualityResampler, and two hashes are compared by their
 * differing bits. Several results are rounded to whole numbers with ties to even, so 2.5 becomes
 * 2.
 */
#include "Services/Operations/SkiaImageMathOperations.h"

#include "Services/Operations/MediumQualityResampler.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace Velmora::Services::Operations {

using Interfaces::Core::Bitmap;
using Interfaces::Core::Color;
using Interfaces::Core::ColorType;

namespace {

// Rounds to the nearest integer, ties to even (the default floating-point rounding mode).
double Round(double v) { return std::nearbyint(v); }

// Called before pixels are read, because the readers index a row by x, one byte per pixel.
void RequireGray(const Bitmap* gray) {
    if (gray == nullptr) throw std::invalid_argument("Value cannot be null. (Parameter 'gray')");
    if (gray->ColorType != ColorType::Gray8)
        throw std::invalid_argument("Bitmap must be 8-bit grayscale (Gray8). (Parameter 'gray')");
}

// Mean of a rectangle that lies inside the bitmap by construction.
double AverageRegionUnsafe(const Bitmap& gray, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    // An empty region has mean 0; without this the division below would be 0 / 0.
    if (w <= 0 || h <= 0) return 0;
    // 64 bits are needed: a white region of 3000 x 3000 already sums to about 2.3 billion, past
    // the signed 32-bit range.
    std::int64_t sum = 0;
    for (std::int32_t row = y; row < y + h; ++row) {
        const std::uint8_t* p = gray.Row(row) + x;
        for (std::int32_t col = 0; col < w; ++col) sum += p[col];
    }
    return Round(static_cast<double>(sum) / (static_cast<double>(w) * h));
}

// Copies a rectangle row by row, left to right. Like the mean above it does not check bounds, so
// the caller must fit the rectangle to the bitmap.
std::vector<double> ExtractRegion(const Bitmap& gray, std::int32_t x, std::int32_t y, std::int32_t w,
                                  std::int32_t h) {
    std::vector<double> values;
    // A negative size cast to size_t would ask for an enormous reservation, hence the clamping to
    // 0.
    values.reserve(static_cast<std::size_t>(std::max(0, w)) * std::max(0, h));
    for (std::int32_t row = y; row < y + h; ++row) {
        const std::uint8_t* p = gray.Row(row) + x;
        for (std::int32_t col = 0; col < w; ++col) values.push_back(p[col]);
    }
    return values;
}

// The cube root of CIE Lab with its straight line for small values, where the root would be too
// steep. Both branches give about 0.2069 at the threshold, so there is no visible jump, and 0
// gives 16 / 116.
double fx(double t) { return t > 0.008856 ? std::pow(t, 0.3333333333333333) : t * 7.787 + 0.13793103448275862; }

} // namespace

// Means in the order top left, top right, centre, bottom left, bottom right. In a 100 x 80 bitmap
// with a window of 30, the right windows start at column 70, the bottom ones at row 50 and the
// centre one at (35, 25). Windows may overlap, and one larger than the bitmap shrinks to fit it.
std::array<double, 5> SkiaImageMathOperations::GetFiCorRegDeltaPrecision(const Bitmap* gray,
                                                                         std::int32_t windowSize) {
    RequireGray(gray);
    if (windowSize <= 0)
        throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'windowSize')");
    const std::int32_t W = gray->Width, H = gray->Height;
    const std::int32_t rw = std::min(windowSize, W), rh = std::min(windowSize, H);
    const std::int32_t right = std::max(0, W - rw), bottom = std::max(0, H - rh);
    return {AverageRegionUnsafe(*gray, 0, 0, rw, rh), AverageRegionUnsafe(*gray, right, 0, rw, rh),
            AverageRegionUnsafe(*gray, std::max(0, (W - rw) / 2), std::max(0, (H - rh) / 2), rw, rh),
            AverageRegionUnsafe(*gray, 0, bottom, rw, rh), AverageRegionUnsafe(*gray, right, bottom, rw, rh)};
}

// The values of a centred window of at most 30 x 30; a smaller side is used in full, so the length
// is 900 only when both sides reach 30.
std::vector<double> SkiaImageMathOperations::GetMPointGridValues(const Bitmap* gray) {
    RequireGray(gray);
    const std::int32_t W = gray->Width, H = gray->Height;
    const std::int32_t rw = std::min(30, W), rh = std::min(30, H);
    const std::int32_t sx = std::max(0, std::min(W - rw, W / 2 - rw / 2));
    const std::int32_t sy = std::max(0, std::min(H - rh, H / 2 - rh / 2));
    return ExtractRegion(*gray, sx, sy, rw, rh);
}

// The square root of the summed squares, not divided by the number of values, so bitmaps below 30
// x 30 tend to score lower. The largest result is 30 x 255 = 7650.
double SkiaImageMathOperations::GetMpointDelta(const Bitmap* gray) {
    double sum = 0;
    for (double v : GetMPointGridValues(gray)) sum += v * v;
    return Round(std::sqrt(sum));
}

std::vector<double> SkiaImageMathOperations::GetCoeffsDCT1D(const std::vector<double>& data) {
    const std::size_t N = data.size();
    std::vector<double> result(N);
    if (N == 0) return result;
    const double step = std::numbers::pi / static_cast<double>(N);
    for (std::size_t k = 0; k < N; ++k) {
        const double a = static_cast<double>(k) * step;
        double sum = 0;
        for (std::size_t n = 0; n < N; ++n) sum += std::cos((static_cast<double>(n) + 0.5) * a) * data[n];
        // This scaling makes the transform orthonormal, so the squares keep their sum: {1, 1}
        // becomes {1.414, 0}, and both add up to 2. GetArkSPDelta depends on it.
        const double c = k == 0 ? std::sqrt(1.0 / static_cast<double>(N)) : std::sqrt(2.0 / static_cast<double>(N));
        result[k] = c * sum;
    }
    return result;
}

// Walks a spiral outwards from the bitmap's middle and collects the pixels it meets, stopping at
// the first one outside. A larger bitmap therefore gives more points, and a start already outside
// gives none.
std::vector<SkiaImageMathOperations::Point> SkiaImageMathOperations::GetArchSpiroDeltaPoints(
    const Bitmap* gray, double r0, double growthPerRadian, double dTheta) {
    RequireGray(gray);
    if (dTheta <= 0) throw std::out_of_range("dTeta must be > 0 (Parameter 'dTheta')");
    if (growthPerRadian <= 0) throw std::out_of_range("gPR must be > 0 (Parameter 'growthPerRadian')");
    std::vector<Point> points;
    const std::int32_t W = gray->Width, H = gray->Height;
    if (W <= 0 || H <= 0) return points;
    const std::int32_t cx = W / 2, cy = H / 2;
    const double limit = 2.0 * std::max(W, H);
    // No pixel inside the bitmap can equal this, so the first point is kept.
    Point last{INT_MIN, INT_MIN};
    for (double theta = 0;; theta += dTheta) {
        const double r = theta * growthPerRadian + r0;
        const double px = Round(std::cos(theta) * r + cx);
        const double py = Round(std::sin(theta) * r + cy);
        // Tested while still double, because converting a value beyond the int range would be
        // undefined.
        if (px < 0 || px >= W || py < 0 || py >= H) break;
        const Point p{static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)};
        // Drops a repeat only if it directly follows its equal, as happens when small steps round
        // to the same pixel.
        if (!(p == last)) points.push_back(p);
        last = p;
        if (r > limit) break;
    }
    return points;
}

std::vector<std::uint8_t> SkiaImageMathOperations::GetArchSpiroDeltaValues(const Bitmap* gray,
                                                                           const std::vector<Point>* points) {
    RequireGray(gray);
    if (points == nullptr) throw std::invalid_argument("Value cannot be null. (Parameter 'points')");
    std::vector<std::uint8_t> values;
    if (points->empty() || gray->Width <= 0 || gray->Height <= 0) return values;
    values.reserve(points->size());
    for (const Point& p : *points) {
        const bool inside = p.X >= 0 && p.X < gray->Width && p.Y >= 0 && p.Y < gray->Height;
        // A point outside yields 0 and is not skipped, so values and points keep matching indexes.
        values.push_back(inside ? gray->Row(p.Y)[p.X] : 0);
    }
    return values;
}

// As the transform keeps the sum of squares, the result equals the norm of the sampled bytes,
// apart from rounding. In a bitmap four pixels wide or less the start, two pixels right of the
// middle, is already outside, and the result is 0.
double SkiaImageMathOperations::GetArkSPDelta(const Bitmap* gray) {
    const auto points = GetArchSpiroDeltaPoints(gray, 2.0, 2.0, 0.3);
    const auto bytes = GetArchSpiroDeltaValues(gray, &points);
    const std::vector<double> data(bytes.begin(), bytes.end());
    double sum = 0;
    for (double c : GetCoeffsDCT1D(data)) sum += c * c;
    return Round(std::sqrt(sum));
}

std::uint64_t SkiaImageMathOperations::GetPHash(const Bitmap* gray, std::int32_t dctSize, std::int32_t reducedSize) {
    if (gray == nullptr) throw std::invalid_argument("Value cannot be null. (Parameter 'gray')");
    if (dctSize <= 0 || reducedSize <= 0 || dctSize < reducedSize)
        throw std::out_of_range("Sizes must be positive and dctSize >= reducedSize. (Parameter 'dctSize')");
    // Each coefficient owns one bit, so 8 x 8 is the most that fits.
    if (reducedSize * reducedSize > 64) throw std::invalid_argument("reducedSize too large (would exceed 64 bits).");
    const std::int32_t N = dctSize, M = reducedSize;

    // Owns the scaled copy for as long as source points into it.
    std::shared_ptr<Bitmap> resized;
    const Bitmap* source = gray;
    if (gray->Width != N || gray->Height != N) {
        resized = MediumQualityResampler::GrayCopy(*gray, N, N);
        if (!resized) throw std::logic_error("Resize failed.");
        source = resized.get();
    }

    std::vector<double> A(static_cast<std::size_t>(N) * N);
    for (std::int32_t y = 0; y < N; ++y)
        for (std::int32_t x = 0; x < N; ++x) A[static_cast<std::size_t>(y) * N + x] = source->Row(y)[x];
    // Row i holds the cosine wave of frequency i sampled at the N pixel positions; the same table
    // serves both directions.
    std::vector<double> C(static_cast<std::size_t>(N) * N);
    const double step = std::numbers::pi / (N * 2.0);
    for (std::int32_t i = 0; i < N; ++i)
        for (std::int32_t j = 0; j < N; ++j) C[static_cast<std::size_t>(i) * N + j] = std::cos((i * (2 * j + 1)) * step);
    auto c = [N](std::int32_t i) { return i == 0 ? 1.0 / std::sqrt(static_cast<double>(N)) : std::sqrt(2.0 / N); };

    // Only the M x M low-frequency block enters the hash, so only it is computed; each
    // coefficient is summed in the same order as the full transform would.
    std::vector<double> D(static_cast<std::size_t>(M) * M);
    for (std::int32_t u = 0; u < M; ++u) {
        const double* Cu = &C[static_cast<std::size_t>(u) * N];
        for (std::int32_t v = 0; v < M; ++v) {
            const double* Cv = &C[static_cast<std::size_t>(v) * N];
            double sum = 0;
            for (std::int32_t r = 0; r < N; ++r) {
                const double* Ar = &A[static_cast<std::size_t>(r) * N];
                // u is the frequency along a row and v the one down the columns. With N = 32 and M
                // = 8 this makes 65536 steps in total.
                for (std::int32_t k = 0; k < N; ++k) sum += (Cu[k] * Ar[k]) * Cv[r];
            }
            D[static_cast<std::size_t>(u) * M + v] = (c(v) * c(u)) * sum;
        }
    }
    // The (0, 0) coefficient only reflects overall brightness and is usually far larger than the
    // rest, so it would pull the mean up and clear most bits.
    double total = 0;
    for (std::int32_t u = 0; u < M; ++u)
        for (std::int32_t v = 0; v < M; ++v)
            if (u != 0 || v != 0) total += D[static_cast<std::size_t>(u) * M + v];
    const std::int32_t count = M * M - 1;
    // With M = 1 no coefficient is left, and the hash is 0.
    const double mean = count > 0 ? total / count : 0;
    std::uint64_t hash = 0;
    // Sets a bit where the coefficient is strictly above the mean: with M = 8, u = 1 and v = 2
    // give bit 10. Bit 0 stays clear, so changing this layout makes earlier hashes incomparable.
    for (std::int32_t u = 0; u < M; ++u)
        for (std::int32_t v = 0; v < M; ++v)
            if ((u != 0 || v != 0) && D[static_cast<std::size_t>(u) * M + v] > mean)
                hash |= std::uint64_t{1} << (u * M + v);
    return hash;
}

// Counts the differing bits, from 0 for equal hashes up to 64: 1011 and 0110 differ in 1101, so 3.
std::int32_t SkiaImageMathOperations::GetHammingDistance(std::uint64_t a, std::uint64_t b) {
    return std::popcount(a ^ b);
}

// Converts an sRGB colour to CIE Lab and returns L, a, b in that order; alpha is not read.
std::array<double, 3> SkiaImageMathOperations::RgbToNormalize(Color c) {
    auto linear = [](std::uint8_t byte) {
        const double v = byte / 255.0;
        // Undoes the sRGB encoding, since the matrix below needs linear light: byte 128 becomes
        // about 0.216, not 0.5.
        return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92;
    };
    const double r = linear(Interfaces::Core::ColorRed(c));
    const double g = linear(Interfaces::Core::ColorGreen(c));
    const double b = linear(Interfaces::Core::ColorBlue(c));
    // The divisors here and for Z are the white point, which brings white to about 1 on each axis
    // and so to a and b near 0.
    const double X = ((g * 0.3576 + r * 0.4124) + b * 0.1805) / 0.95047;
    const double Y = (r * 0.2126 + g * 0.7152) + b * 0.0722;
    const double Z = ((g * 0.1192 + r * 0.0193) + b * 0.9505) / 1.08883;
    const double fX = fx(X), fY = fx(Y), fZ = fx(Z);
    return {fY * 116 - 16, (fX - fY) * 500, (fY - fZ) * 200};
}

// The distance in a and b alone: (10, 4) and (7, 0) are 5 apart. L is left out, so black and white
// come out almost equal.
double SkiaImageMathOperations::GetCropChromaDelta(Color c1, Color c2) {
    const auto [L1, a1, b1] = RgbToNormalize(c1);
    const auto [L2, a2, b2] = RgbToNormalize(c2);
    return std::sqrt((b1 - b2) * (b1 - b2) + (a1 - a2) * (a1 - a2));
}

} // namespace Velmora::Services::Operations
