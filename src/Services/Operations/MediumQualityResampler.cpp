/*
 * Scales an image in two stages, block averaging and then a linear kernel, while its rows arrive
 * one at a time. A Reducer fixes its block sizes and kernel weights at construction; AddRow then
 * feeds column sums, which move into block sums and, when a box row is complete, through a
 * horizontal and a vertical pass into the result. The buffers carry state between calls, so the
 * full source height must be fed, top to bottom, before the single Finish. Resize drives a Reducer
 * over a whole bitmap, and GrayCopy passes that output on to ToGray.
 */
#include "Services/Operations/MediumQualityResampler.h"

#include <stdexcept>

#include <algorithm>
#include <cmath>

namespace Velmora::Services::Operations {

using Interfaces::Core::AlphaType;
using Interfaces::Core::Bitmap;
using Interfaces::Core::ColorType;

namespace {

// Source pixels per block along one axis. Going from 1000 to 32 gives 1000 / 64 = 15, which leaves
// 67 blocks for the linear kernel, a little over two per output pixel. A quotient of 0 becomes 1,
// so small reductions and enlargements skip the averaging.
int BoxFactor(int from, int to) { return std::max(1, from / (2 * to)); }

// columns[i] += bytes[i] for every i below n, in blocks of sixteen so that the compiler
// turns the loop into vector additions.
void AddBytes(std::uint32_t* __restrict columns, const std::uint8_t* __restrict bytes, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        for (std::size_t k = 0; k < 16; ++k) columns[i + k] += bytes[i + k];
    // The tail that fills no block of sixteen: with n = 35, the last three.
    for (; i < n; ++i) columns[i] += bytes[i];
}

} // namespace

// Taps of the linear kernel for every output position along one axis.
MediumQualityResampler::Reducer::Taps MediumQualityResampler::Reducer::LinearTaps(int from, int to) {
    Taps taps;
    const double scale = static_cast<double>(from) / to; // source pixels per output pixel
    // When enlarging, scale is below 1 but the kernel still reaches one source pixel to each side,
    // which gives plain interpolation between neighbours.
    const double support = std::max(1.0, scale);
    for (int i = 0; i < to; ++i) {
        // Pixel centres lie at half positions, hence the two halves. From 4 to 2, output 0 has its
        // centre at 0.5 with support 2, so source pixels 0, 1 and 2 get 0.75, 0.75 and 0.25, which
        // are then divided by 1.75.
        const double centre = (i + 0.5) * scale - 0.5;
        // Pixels exactly at the support's edge would weigh 0 and are left out. With from equal to
        // to, this leaves one tap of weight 1, so that axis passes through unchanged.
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
        // Near the borders part of the kernel is cut off; without this division those pixels would
        // come out darker.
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
    // Must come before BoxFactor and LinearTaps, which divide by the output size.
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) throw std::runtime_error("Resize failed.");
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4)
        throw std::invalid_argument("Rows must have 1, 3 or 4 bytes per pixel.");
    factorX_ = BoxFactor(sourceWidth, width);
    factorY_ = BoxFactor(sourceHeight, height);
    // Rounded up, so a partial block at the end still counts: 1000 columns in blocks of 15 make 67
    // blocks, the last with only 10 columns.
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
    columns_.assign(static_cast<std::size_t>(sourceWidth) * bands_, 0);
    sums_.assign(static_cast<std::size_t>(boxWidth_) * bands_, 0);
    boxValues_.resize(sums_.size());
    horizontal_.resize(static_cast<std::size_t>(width) * bands_);
    open_.resize(static_cast<std::size_t>(height));
    result_.resize(static_cast<std::size_t>(width) * height * bands_);
}

// Adds one source row to the column sums, in the form FinishBoxRow expects to divide: with alpha_
// set each sum carries a factor of 255, otherwise it is a plain sum of bytes.
void MediumQualityResampler::Reducer::AddRow(const std::uint8_t* row) {
    if (sourceRow_ >= sourceHeight_) throw std::logic_error("More rows than the image has.");
    // Each column's sum over the rows of the current box row, in 32 bits so the loops
    // vectorise; they go into the blocks' 64-bit sums when the box row is complete, or
    // before they could overflow (integer sums, so the order does not matter).
    const int W = sourceWidth_;
    std::uint32_t* columns = columns_.data();
    if (bands_ == 1) {
        AddBytes(columns, row, static_cast<std::size_t>(W));
    } else if (alpha_ && bytesPerPixel_ == 4) {
        // Weighting by alpha blends onto black: a colour of 200 at alpha 128 adds 25600, which the
        // later division by 255 turns into about 100.
        for (int x = 0; x < W; ++x, row += 4, columns += 3) {
            columns[0] += static_cast<std::uint32_t>(row[0] * row[3]);
            columns[1] += static_cast<std::uint32_t>(row[1] * row[3]);
            columns[2] += static_cast<std::uint32_t>(row[2] * row[3]);
        }
    } else if (alpha_) {
        // These pixels have no alpha byte, so each counts as fully opaque; the factor cancels
        // against the 255 in FinishBoxRow's divisor.
        for (std::size_t i = 0; i < columns_.size(); ++i) columns[i] += static_cast<std::uint32_t>(row[i] * 255);
    } else if (bytesPerPixel_ == 3) {
        AddBytes(columns, row, columns_.size());
    } else {
        for (int x = 0; x < W; ++x, row += 4, columns += 3) {
            columns[0] += row[0];
            columns[1] += row[1];
            columns[2] += row[2];
        }
    }
    ++sourceRow_;
    // The second condition closes the last box row, which may have fewer than factorY_ source
    // rows.
    const bool boxRowDone = sourceRow_ % factorY_ == 0 || sourceRow_ == sourceHeight_;
    // The columns must reach the block sums before FinishBoxRow reads them. A finished box row
    // skips the increment, which does no harm because AddColumnsToBlocks resets the counter.
    if (boxRowDone || ++rowsInColumns_ == MaxRowsInColumns) AddColumnsToBlocks();
    if (boxRowDone) FinishBoxRow();
}

void MediumQualityResampler::Reducer::AddColumnsToBlocks() {
    const int W = sourceWidth_;
    const int bands = bands_;
    for (int bx = 0; bx < boxWidth_; ++bx) {
        const int x0 = bx * factorX_, x1 = std::min(W, x0 + factorX_);
        for (int c = 0; c < bands; ++c) {
            std::uint64_t sum = 0;
            for (int x = x0; x < x1; ++x) sum += columns_[static_cast<std::size_t>(x) * bands + c];
            sums_[static_cast<std::size_t>(bx) * bands + c] += sum;
        }
    }
    std::fill(columns_.begin(), columns_.end(), 0);
    rowsInColumns_ = 0;
}

// Turns the block sums into means, resamples them across, then spreads that one line over the
// output rows that use it. It relies on boxRow_ matching the sums just gathered.
void MediumQualityResampler::Reducer::FinishBoxRow() {
    const int W = sourceWidth_;
    const int bands = bands_;
    const int y0 = boxRow_ * factorY_, y1 = std::min(sourceHeight_, y0 + factorY_);
    for (int bx = 0; bx < boxWidth_; ++bx) {
        const int x0 = bx * factorX_, x1 = std::min(W, x0 + factorX_);
        // Counts the pixels really in the block, since blocks at the right and bottom edges can be
        // smaller; a fixed factorX_ x factorY_ would darken them.
        const double count = static_cast<double>(x1 - x0) * (y1 - y0) * (alpha_ ? 255 : 1);
        for (int c = 0; c < bands; ++c) {
            const std::size_t i = static_cast<std::size_t>(bx) * bands + c;
            boxValues_[i] = sums_[i] / count;
        }
    }
    std::fill(sums_.begin(), sums_.end(), 0);

    // Horizontal pass of this box row.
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
        // A row's accumulator is allocated at its first tap and released after its last, so memory
        // follows the number of open rows and not the output height.
        if (accumulator.empty()) accumulator.assign(rowLength, 0.0);
        const double weight = down_.weights[y][k];
        for (std::size_t i = 0; i < rowLength; ++i) accumulator[i] += weight * horizontal_[i];
        if (lastTap_[y] == boxRow_) {
            std::uint8_t* out = &result_[static_cast<std::size_t>(y) * rowLength];
            // Rounds only once, after the last tap, so the fractions of both passes are kept until
            // then.
            for (std::size_t i = 0; i < rowLength; ++i)
                out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(accumulator[i]), 0L, 255L));
            std::vector<double>().swap(accumulator);
        }
    }
    std::vector<std::pair<int, int>>().swap(contributions_[boxRow_]);
    ++boxRow_;
}

// Hands the pixel buffer over by move, so it can be called only once; rows must all be in, as
// output rows are written only when their last box row arrives.
std::vector<std::uint8_t> MediumQualityResampler::Reducer::Finish() {
    if (sourceRow_ != sourceHeight_) throw std::logic_error("The image's rows are not all in.");
    if (finished_) throw std::logic_error("The reduction is already finished.");
    finished_ = true;
    return std::move(result_);
}

std::vector<std::uint8_t> MediumQualityResampler::Resize(const Bitmap& bitmap, int width, int height) {
    const bool grey = bitmap.ColorType == ColorType::Gray8;
    // Any colour type but Gray8 is read as four bytes per pixel. Only unpremultiplied alpha is
    // applied here; with other alpha types the colour bytes are used as they are.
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
                // The first byte is taken as red. The weights add up to 1, so the result stays
                // within 0 to 255 without a clamp; pure red gives 54.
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
    // The band count has to follow the same Gray8 test as Resize, or ToGray would step through the
    // packed bytes wrongly.
    return ToGray(Resize(bitmap, width, height), bitmap.ColorType == ColorType::Gray8 ? 1 : 3, width, height);
}

} // namespace Velmora::Services::Operations
