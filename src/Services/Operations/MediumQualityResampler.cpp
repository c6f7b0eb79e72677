#include "Services/Operations/MediumQualityResampler.h"

#include <stdexcept>

#include <algorithm>
#include <cmath>

namespace Velmora::Services::Operations {

using Interfaces::Core::AlphaType;
using Interfaces::Core::Bitmap;
using Interfaces::Core::ColorType;

namespace {

int BoxFactor(int from, int to) { return std::max(1, from / (2 * to)); }

} // namespace

// Taps of the linear kernel for every output position along one axis.
MediumQualityResampler::Reducer::Taps MediumQualityResampler::Reducer::LinearTaps(int from, int to) {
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

MediumQualityResampler::Reducer::Reducer(int sourceWidth, int sourceHeight, int bytesPerPixel, bool hasAlpha,
                                         int width, int height)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight), bytesPerPixel_(bytesPerPixel), width_(width),
      height_(height), alpha_(hasAlpha && bytesPerPixel != 1), bands_(bytesPerPixel == 1 ? 1 : 3) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) throw std::runtime_error("Resize failed.");
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4)
        throw std::invalid_argument("Rows must have 1, 3 or 4 bytes per pixel.");
    factorX_ = BoxFactor(sourceWidth, width);
    factorY_ = BoxFactor(sourceHeight, height);
    boxWidth_ = (sourceWidth + factorX_ - 1) / factorX_;
    boxHeight_ = (sourceHeight + factorY_ - 1) / factorY_;
    across_ = LinearTaps(boxWidth_, width);
    down_ = LinearTaps(boxHeight_, height);
    // For every box row, the output rows it adds to and with which tap; an output row is
    // complete once its last tap's box row is in.
    contributions_.resize(static_cast<std::size_t>(boxHeight_));
    lastTap_.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto taps = static_cast<int>(down_.weights[y].size());
        for (int k = 0; k < taps; ++k) contributions_[down_.first[y] + k].push_back({y, k});
        lastTap_[y] = down_.first[y] + taps - 1;
    }
    sums_.assign(static_cast<std::size_t>(boxWidth_) * bands_, 0);
    boxValues_.resize(sums_.size());
    horizontal_.resize(static_cast<std::size_t>(width) * bands_);
    open_.resize(static_cast<std::size_t>(height));
    result_.resize(static_cast<std::size_t>(width) * height * bands_);
}

void MediumQualityResampler::Reducer::AddRow(const std::uint8_t* row) {
    if (sourceRow_ >= sourceHeight_) throw std::logic_error("More rows than the image has.");
    const int W = sourceWidth_;
    for (int bx = 0; bx < boxWidth_; ++bx) {
        const int x0 = bx * factorX_, x1 = std::min(W, x0 + factorX_);
        if (bands_ == 1) {
            std::uint64_t sum = 0;
            for (int x = x0; x < x1; ++x) sum += row[x];
            sums_[bx] += sum;
            continue;
        }
        std::uint64_t r = 0, g = 0, b = 0;
        const int step = bytesPerPixel_;
        const std::uint8_t* p = row + static_cast<std::size_t>(step) * x0;
        if (alpha_ && step == 4) {
            for (int x = x0; x < x1; ++x, p += 4) {
                r += p[0] * p[3];
                g += p[1] * p[3];
                b += p[2] * p[3];
            }
        } else if (alpha_) {
            for (int x = x0; x < x1; ++x, p += 3) {
                r += p[0] * 255;
                g += p[1] * 255;
                b += p[2] * 255;
            }
        } else {
            for (int x = x0; x < x1; ++x, p += step) {
                r += p[0];
                g += p[1];
                b += p[2];
            }
        }
        std::uint64_t* s = &sums_[static_cast<std::size_t>(bx) * 3];
        s[0] += r;
        s[1] += g;
        s[2] += b;
    }
    ++sourceRow_;
    if (sourceRow_ % factorY_ == 0 || sourceRow_ == sourceHeight_) FinishBoxRow();
}

void MediumQualityResampler::Reducer::FinishBoxRow() {
    const int W = sourceWidth_;
    const int y0 = boxRow_ * factorY_, y1 = std::min(sourceHeight_, y0 + factorY_);
    for (int bx = 0; bx < boxWidth_; ++bx) {
        const int x0 = bx * factorX_, x1 = std::min(W, x0 + factorX_);
        const double count = static_cast<double>(x1 - x0) * (y1 - y0) * (alpha_ ? 255 : 1);
        for (int c = 0; c < bands_; ++c) {
            const std::size_t i = static_cast<std::size_t>(bx) * bands_ + c;
            boxValues_[i] = sums_[i] / count;
        }
    }
    std::fill(sums_.begin(), sums_.end(), 0);

    // Horizontal pass of this box row.
    const int bands = bands_;
    for (int x = 0; x < width_; ++x) {
        const auto& w = across_.weights[x];
        const double* p = boxValues_.data() + static_cast<std::size_t>(across_.first[x]) * bands;
        for (int c = 0; c < bands; ++c) {
            double sum = 0;
            for (std::size_t k = 0; k < w.size(); ++k) sum += w[k] * p[k * bands + c];
            horizontal_[static_cast<std::size_t>(x) * bands + c] = sum;
        }
    }

    // Vertical pass: each output row adds its taps in order, as box rows come in.
    const std::size_t rowLength = horizontal_.size();
    for (const auto& [y, k] : contributions_[boxRow_]) {
        auto& accumulator = open_[y];
        if (accumulator.empty()) accumulator.assign(rowLength, 0.0);
        const double weight = down_.weights[y][k];
        for (std::size_t i = 0; i < rowLength; ++i) accumulator[i] += weight * horizontal_[i];
        if (lastTap_[y] == boxRow_) {
            std::uint8_t* out = &result_[static_cast<std::size_t>(y) * rowLength];
            for (std::size_t i = 0; i < rowLength; ++i)
                out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(accumulator[i]), 0L, 255L));
            std::vector<double>().swap(accumulator);
        }
    }
    std::vector<std::pair<int, int>>().swap(contributions_[boxRow_]);
    ++boxRow_;
}

std::vector<std::uint8_t> MediumQualityResampler::Reducer::Finish() {
    if (sourceRow_ != sourceHeight_) throw std::logic_error("The image's rows are not all in.");
    return std::move(result_);
}

std::vector<std::uint8_t> MediumQualityResampler::Resize(const Bitmap& bitmap, int width, int height) {
    const bool grey = bitmap.ColorType == ColorType::Gray8;
    Reducer reducer(bitmap.Width, bitmap.Height, grey ? 1 : 4, bitmap.AlphaType == AlphaType::Unpremul, width, height);
    for (int y = 0; y < bitmap.Height; ++y) reducer.AddRow(bitmap.Row(y));
    return reducer.Finish();
}

std::shared_ptr<Bitmap> MediumQualityResampler::ToGray(const std::vector<std::uint8_t>& pixels, int bands, int width,
                                                       int height) {
    auto gray = Bitmap::Allocate(width, height, ColorType::Gray8, AlphaType::Opaque);
    const std::uint8_t* in = pixels.data();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = gray->Row(y);
        for (int x = 0; x < width; ++x) {
            if (bands == 3) {
                row[x] = static_cast<std::uint8_t>(std::lround(0.2126 * in[0] + 0.7152 * in[1] + 0.0722 * in[2]));
                in += 3;
            } else {
                row[x] = *in++;
            }
        }
    }
    return gray;
}

std::shared_ptr<Bitmap> MediumQualityResampler::GrayCopy(const Bitmap& bitmap, int width, int height) {
    if (bitmap.Width <= 0 || bitmap.Height <= 0 || width <= 0 || height <= 0) throw std::runtime_error("Resize failed.");
    return ToGray(Resize(bitmap, width, height), bitmap.ColorType == ColorType::Gray8 ? 1 : 3, width, height);
}

} // namespace Velmora::Services::Operations
