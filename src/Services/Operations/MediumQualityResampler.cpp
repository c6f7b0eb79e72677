#include "Services/Operations/MediumQualityResampler.h"

#include <stdexcept>

#include <algorithm>
#include <cmath>

namespace Velmora::Services::Operations {

using Interfaces::Core::AlphaType;
using Interfaces::Core::Bitmap;
using Interfaces::Core::ColorType;

namespace {

struct Plane {
    int width = 0, height = 0, bands = 0;
    std::vector<double> values; // packed rows
};

// Averages blocks of factorX x factorY pixels; partial blocks at the right and bottom edges
// average what they hold.
Plane BoxShrink(const Bitmap& bitmap, int factorX, int factorY) {
    const bool grey = bitmap.ColorType == ColorType::Gray8;
    const bool alpha = !grey && bitmap.AlphaType == AlphaType::Unpremul;
    Plane out;
    out.bands = grey ? 1 : 3;
    const int W = bitmap.Width, H = bitmap.Height;
    out.width = (W + factorX - 1) / factorX;
    out.height = (H + factorY - 1) / factorY;
    out.values.resize(static_cast<std::size_t>(out.width) * out.height * out.bands);
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(out.width) * out.bands);
    for (int by = 0; by < out.height; ++by) {
        std::fill(sums.begin(), sums.end(), 0);
        const int y0 = by * factorY, y1 = std::min(H, y0 + factorY);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* row = bitmap.Row(y);
            for (int bx = 0; bx < out.width; ++bx) {
                const int x0 = bx * factorX, x1 = std::min(W, x0 + factorX);
                if (grey) {
                    std::uint64_t sum = 0;
                    for (int x = x0; x < x1; ++x) sum += row[x];
                    sums[bx] += sum;
                    continue;
                }
                std::uint64_t r = 0, g = 0, b = 0;
                const std::uint8_t* p = row + 4 * x0;
                if (alpha) {
                    for (int x = x0; x < x1; ++x, p += 4) {
                        r += p[0] * p[3];
                        g += p[1] * p[3];
                        b += p[2] * p[3];
                    }
                } else {
                    for (int x = x0; x < x1; ++x, p += 4) {
                        r += p[0];
                        g += p[1];
                        b += p[2];
                    }
                }
                std::uint64_t* s = &sums[static_cast<std::size_t>(bx) * 3];
                s[0] += r;
                s[1] += g;
                s[2] += b;
            }
        }
        for (int bx = 0; bx < out.width; ++bx) {
            const int x0 = bx * factorX, x1 = std::min(W, x0 + factorX);
            const double count = static_cast<double>(x1 - x0) * (y1 - y0) * (alpha ? 255 : 1);
            for (int c = 0; c < out.bands; ++c) {
                const std::size_t i = static_cast<std::size_t>(bx) * out.bands + c;
                out.values[static_cast<std::size_t>(by) * out.width * out.bands + i] = sums[i] / count;
            }
        }
    }
    return out;
}

// Taps of the linear kernel for every output position along one axis.
struct Taps {
    std::vector<int> first;
    std::vector<std::vector<double>> weights;
};

Taps LinearTaps(int from, int to) {
    Taps taps;
    const double scale = static_cast<double>(from) / to; // source pixels per output pixel
    const double support = std::max(1.0, scale);
    for (int i = 0; i < to; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support)) + 1);
        const int hi = std::min(from - 1, static_cast<int>(std::ceil(centre + support)) - 1);
        std::vector<double> w;
        double total = 0;
        for (int j = lo; j <= hi; ++j) {
            const double weight = std::max(0.0, 1.0 - std::abs(j - centre) / support);
            w.push_back(weight);
            total += weight;
        }
        if (total <= 0) {
            // Only when the centre lies outside the source: take the nearest edge pixel.
            const int nearest = std::clamp(static_cast<int>(std::lround(centre)), 0, from - 1);
            taps.first.push_back(nearest);
            taps.weights.push_back({1.0});
            continue;
        }
        for (double& weight : w) weight /= total;
        taps.first.push_back(lo);
        taps.weights.push_back(std::move(w));
    }
    return taps;
}

int BoxFactor(int from, int to) { return std::max(1, from / (2 * to)); }

} // namespace

std::vector<std::uint8_t> MediumQualityResampler::Resize(const Bitmap& bitmap, int width, int height) {
    const Plane box = BoxShrink(bitmap, BoxFactor(bitmap.Width, width), BoxFactor(bitmap.Height, height));
    const int bands = box.bands;
    const Taps across = LinearTaps(box.width, width);
    const Taps down = LinearTaps(box.height, height);

    // Horizontal pass, then vertical.
    std::vector<double> rows(static_cast<std::size_t>(width) * box.height * bands);
    for (int y = 0; y < box.height; ++y) {
        const double* in = &box.values[static_cast<std::size_t>(y) * box.width * bands];
        double* out = &rows[static_cast<std::size_t>(y) * width * bands];
        for (int x = 0; x < width; ++x) {
            const auto& w = across.weights[x];
            const double* p = in + static_cast<std::size_t>(across.first[x]) * bands;
            for (int c = 0; c < bands; ++c) {
                double sum = 0;
                for (std::size_t k = 0; k < w.size(); ++k) sum += w[k] * p[k * bands + c];
                out[static_cast<std::size_t>(x) * bands + c] = sum;
            }
        }
    }
    std::vector<std::uint8_t> result(static_cast<std::size_t>(width) * height * bands);
    const std::size_t rowLength = static_cast<std::size_t>(width) * bands;
    for (int y = 0; y < height; ++y) {
        const auto& w = down.weights[y];
        const double* first = &rows[static_cast<std::size_t>(down.first[y]) * rowLength];
        std::uint8_t* out = &result[static_cast<std::size_t>(y) * rowLength];
        for (std::size_t i = 0; i < rowLength; ++i) {
            double sum = 0;
            for (std::size_t k = 0; k < w.size(); ++k) sum += w[k] * first[k * rowLength + i];
            out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
        }
    }
    return result;
}

std::shared_ptr<Bitmap> MediumQualityResampler::GrayCopy(const Bitmap& bitmap, int width, int height) {
    if (bitmap.Width <= 0 || bitmap.Height <= 0 || width <= 0 || height <= 0) throw std::runtime_error("Resize failed.");
    const auto pixels = Resize(bitmap, width, height);
    auto gray = Bitmap::Allocate(width, height, ColorType::Gray8, AlphaType::Opaque);
    const bool colour = bitmap.ColorType != ColorType::Gray8;
    const std::uint8_t* in = pixels.data();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = gray->Row(y);
        for (int x = 0; x < width; ++x) {
            if (colour) {
                row[x] = static_cast<std::uint8_t>(std::lround(0.2126 * in[0] + 0.7152 * in[1] + 0.0722 * in[2]));
                in += 3;
            } else {
                row[x] = *in++;
            }
        }
    }
    return gray;
}

} // namespace Velmora::Services::Operations
