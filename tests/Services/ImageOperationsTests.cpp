/*
 * Checks the grey scaling, centre colour, hex parsing and dominant colours of the image
 * operations, and the resampler's own output. Most pictures are built with colours given by
 * position, so expected values can be worked out by hand. Two later tests compare instead: the
 * resampler's bytes with a plain two-pass scaling kept here, and measures fed row by row with the
 * results for the whole bitmap. Those measures need an order of calls: begin with the size and
 * pixel layout, pass the rows from top to bottom, then ask for a result.
 */
#include "ImageTestBitmaps.h"
#include "Services/Operations/MediumQualityResampler.h"
#include "Services/Operations/SkiaImageOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;
using Interfaces::Core::AlphaType;
using Interfaces::Core::Bitmap;
using Interfaces::Core::ColorType;
using Interfaces::Core::MakeColor;
using Services::Operations::SkiaImageOperations;
using Tests::ColorBitmap;

TEST(ImageOperations, GreyBitmapSizes) {
    SkiaImageOperations ops;
    struct Case {
        int width, height, targetWidth, expectedWidth, expectedHeight;
    };
    // The height follows the source's proportions, with halves going to the even number: 1000 x
    // 805 gives 80.5 and so 80, 1000 x 815 gives 81.5 and so 82. 200 x 1 would round to 0, but the
    // height stays at least 1. A target width of 0 or -5 falls back to 100, and 64 x 64 is
    // enlarged.
    const Case cases[] = {
        {200, 100, 100, 100, 50}, {300, 200, 100, 100, 67}, {100, 250, 100, 100, 250}, {64, 64, 100, 100, 100},
        {200, 1, 100, 100, 1},    {200, 3, 100, 100, 2},    {200, 5, 100, 100, 2},     {200, 100, 0, 100, 50},
        {200, 100, -5, 100, 50},  {1000, 805, 100, 100, 80}, {1000, 815, 100, 100, 82}, {30, 30, 30, 30, 30},
    };
    for (const auto& c : cases) {
        auto source = ColorBitmap(c.width, c.height, [](int, int) { return MakeColor(90, 90, 90); });
        auto gray = ops.ConvertToGrayScale(source.get(), c.targetWidth);
        ASSERT_NE(gray, nullptr);
        EXPECT_EQ(gray->Width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(gray->Height, c.expectedHeight) << c.width << "x" << c.height;
        EXPECT_EQ(gray->ColorType, ColorType::Gray8);
        EXPECT_EQ(gray->AlphaType, AlphaType::Opaque);
        EXPECT_GE(gray->RowBytes, gray->Width);
        EXPECT_EQ(gray->Pixels.size(), static_cast<std::size_t>(gray->RowBytes) * gray->Height);
    }
}

// The grey levels keep the picture's layout (no transposition or mirroring) and its
// brightness, and transparent parts turn dark.
TEST(ImageOperations, GreyLevelsFollowTheSource) {
    SkiaImageOperations ops;
    // Reduced by 4, so grey row 10, column 10 comes from around source row 41, column 41. The
    // samples lie well away from the borders between areas, where the filter blends two levels.
    auto split = ColorBitmap(400, 200, [](int x, int y) {
        if (y < 100) return x < 200 ? MakeColor(0, 0, 0) : MakeColor(255, 255, 255);
        return MakeColor(128, 128, 128);
    });
    auto gray = ops.ConvertToGrayScale(split.get(), 100);
    ASSERT_EQ(gray->Height, 50);
    EXPECT_LT(gray->Row(10)[10], 10);
    EXPECT_GT(gray->Row(10)[90], 245);
    EXPECT_NEAR(gray->Row(40)[50], 128, 3);

    auto halfTransparent = ColorBitmap(100, 100, [](int, int) { return MakeColor(255, 255, 255); });
    // The colour bytes stay 255 and only the alpha of the lower rows is cleared, so darkness there
    // can only come from applying alpha. The type must be set too, as the builder marks its
    // bitmaps opaque.
    halfTransparent->AlphaType = AlphaType::Unpremul;
    for (int y = 50; y < 100; ++y)
        for (int x = 0; x < 100; ++x) halfTransparent->Row(y)[4 * x + 3] = 0;
    auto flattened = ops.ConvertToGrayScale(halfTransparent.get(), 100);
    EXPECT_GT(flattened->Row(10)[50], 245);
    EXPECT_LT(flattened->Row(90)[50], 10);

    // A grey source with padded rows (width 30, stride 32) converts too.
    auto graySource = Tests::GrayBitmap(30, 20, [](int x, int) { return x < 15 ? 0 : 200; });
    // Guards the test itself: without padding, a conversion that ignored the stride would pass as
    // well.
    ASSERT_NE(graySource->RowBytes, graySource->Width);
    auto regrey = ops.ConvertToGrayScale(graySource.get(), 30);
    EXPECT_EQ(regrey->Row(5)[2], 0);
    EXPECT_EQ(regrey->Row(5)[27], 200);
}

TEST(ImageOperations, GreyConversionArgumentFailures) {
    SkiaImageOperations ops;
    EXPECT_THROW(ops.ConvertToGrayScale(nullptr, 100), std::invalid_argument);
    // A default bitmap fails with the same exception type as a null pointer, so the message is
    // checked to tell the two apart.
    Bitmap empty;
    try {
        ops.ConvertToGrayScale(&empty, 100);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("Bitmap has invalid dimensions."), std::string::npos);
    }
}

// The centre colour is a plain average, channel by channel, over a block in the middle: one pixel
// at 3 x 3, four at 5 x 5.
TEST(ImageOperations, CentreColour) {
    SkiaImageOperations ops;
    // 3 x 3: the single centre pixel.
    auto three = ColorBitmap(3, 3, [](int x, int y) { return x == 1 && y == 1 ? MakeColor(10, 20, 30) : MakeColor(200, 200, 200); });
    EXPECT_EQ(ops.GetCropRectColDelta(three.get()), MakeColor(10, 20, 30));
    // 5 x 5: columns and rows 1 to 2; reds 10 and 11 average to 10 (the fraction is dropped).
    auto five = ColorBitmap(5, 5, [](int x, int y) {
        const bool centre = x >= 1 && x <= 2 && y >= 1 && y <= 2;
        return centre ? MakeColor(x == 1 ? 10 : 11, 100, 7) : MakeColor(255, 0, 0);
    });
    EXPECT_EQ(ops.GetCropRectColDelta(five.get()), MakeColor(10, 100, 7));
    // Alpha of the source does not reach the result.
    five->AlphaType = AlphaType::Unpremul;
    // Clears the alpha of pixel (1, 1), inside the block. If the colours were multiplied by alpha,
    // green would drop from 100 to 75.
    five->Row(1)[4 * 1 + 3] = 0;
    EXPECT_EQ(ops.GetCropRectColDelta(five.get()), MakeColor(10, 100, 7));

    auto thin = ColorBitmap(1, 10, [](int, int) { return MakeColor(1, 1, 1); });
    EXPECT_THROW(ops.GetCropRectColDelta(thin.get()), std::domain_error);
    EXPECT_THROW(ops.GetCropRectColDelta(nullptr), std::invalid_argument);
}

// Accepts six hex digits, or three that are doubled, after dropping surrounding spaces and one
// leading #. The outputs are written on failure too.
TEST(ImageOperations, HexColourParsing) {
    SkiaImageOperations ops;
    struct Case {
        std::string text;
        bool ok;
        std::uint8_t r, g, b;
    };
    // The last row fixes what a failure leaves behind: 12345G yields 0x12 and 0x34 from its good
    // pairs and 0 for the pair 5G. Wrong lengths, such as the seven characters left of ##123456
    // once one # is gone, give three zeros.
    const Case cases[] = {
        {"#FF8000", true, 255, 128, 0}, {"  0a0B0c ", true, 10, 11, 12}, {"#abc", true, 0xaa, 0xbb, 0xcc},
        {"", false, 0, 0, 0},           {"   ", false, 0, 0, 0},         {"#12345", false, 0, 0, 0},
        {"##123456", false, 0, 0, 0},   {"12345G", false, 0x12, 0x34, 0},
    };
    for (const auto& c : cases) {
        // No row expects 9, so an output left unwritten shows up.
        std::uint8_t r = 9, g = 9, b = 9;
        EXPECT_EQ(ops.TryParseHexColor(c.text, r, g, b), c.ok) << c.text;
        EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{c.r, c.g, c.b})) << c.text;
    }
}

// Results are pairs of colour and share, the larger share first. The second argument caps their
// number, and 0 gives an empty list, not an error.
TEST(ImageOperations, DominantColours) {
    SkiaImageOperations ops;
    // Three quarters red, one quarter blue; a transparent stripe is not counted.
    auto bitmap = ColorBitmap(40, 40, [](int x, int) { return x < 30 ? MakeColor(250, 0, 0) : MakeColor(0, 0, 250); });
    bitmap->AlphaType = AlphaType::Unpremul;
    auto colours = ops.GetDomColors(bitmap.get(), 5, 40, 4, 128);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0].first, MakeColor(250, 0, 0));
    EXPECT_NEAR(colours[0].second, 0.75f, 1e-6);
    EXPECT_EQ(colours[1].first, MakeColor(0, 0, 250));
    EXPECT_EQ(ops.GetDomColors(bitmap.get(), 1, 40, 4, 128).size(), 1u);
    EXPECT_TRUE(ops.GetDomColors(bitmap.get(), 0, 40, 4, 128).empty());
    // Makes 10 of the 30 red columns transparent. Of the 30 columns still counted 20 are red,
    // hence 20/30; dividing by the full 40 would give 0.5.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 10; ++x) bitmap->Row(y)[4 * x + 3] = 0;
    colours = ops.GetDomColors(bitmap.get(), 5, 40, 4, 128);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_NEAR(colours[0].second, 20.0f / 30.0f, 1e-6);
}

// The resampling keeps a ramp a ramp at the right place, reducing by large and fractional
// factors and enlarging alike.
TEST(ImageOperations, ResamplingFollowsARamp) {
    struct Case {
        int width, height, targetWidth;
    };
    for (const Case c : {Case{1600, 1200, 100}, Case{300, 200, 100}, Case{64, 64, 100}, Case{150, 40, 100}}) {
        auto ramp = Tests::GrayBitmap(c.width, c.height,
                                      [&](int x, int) { return static_cast<std::uint8_t>(x * 255 / (c.width - 1)); });
        auto gray = Services::Operations::MediumQualityResampler::GrayCopy(*ramp, c.targetWidth, 10);
        const double scale = static_cast<double>(c.width) / c.targetWidth;
        for (int x = 0; x < c.targetWidth; ++x) {
            // Maps the middle of an output column to source coordinates. From 1600 to 100 the
            // scale is 16, so column 0 lands at 7.5 and expects 7.5 * 255 / 1599, about 1.2. From
            // 64 to 100 it lands at -0.18, outside the picture, and is clamped to 0.
            const double centre = std::clamp((x + 0.5) * scale - 0.5, 0.0, c.width - 1.0);
            EXPECT_NEAR(gray->Row(5)[x], centre * 255 / (c.width - 1), 2.0) << c.width << " at " << x;
            // Values could swap places within the margin of 2, so their order is checked as well.
            if (x > 0) {
                EXPECT_GE(gray->Row(5)[x], gray->Row(5)[x - 1]) << c.width << " at " << x;
            }
        }
    }
}

// A very narrow, very tall image (a few kilobytes as a file) would scale to millions of grey
// rows: it fails clearly instead of exhausting memory, and its height never wraps around.
TEST(ImageOperations, ExtremeAspectRatiosFailInsteadOfExhaustingMemory) {
    SkiaImageOperations ops;
    // 1 x 1001 at width 100 needs 100,100 rows, just above the limit; 1 x 1000 needs 100,000,
    // which is still allowed.
    auto narrow = ColorBitmap(1, 1001, [](int, int) { return MakeColor(10, 20, 30); });
    EXPECT_THROW(ops.ConvertToGrayScale(narrow.get(), 100), std::runtime_error);
    auto tallest = ColorBitmap(1, 1000, [](int, int) { return MakeColor(10, 20, 30); });
    EXPECT_EQ(ops.ConvertToGrayScale(tallest.get(), 100)->Height, SkiaImageOperations::MaxGrayHeight);
    // This would be 2,500,000,000 rows, more than a signed 32-bit integer holds, so the result
    // stops at the maximum.
    EXPECT_EQ(SkiaImageOperations::ScaledHeight(2, 50'000'000, 100), std::numeric_limits<std::int32_t>::max());
}

namespace {

// The grey copy as the whole bitmap was once scaled: the box prefilter over all of it into a
// plane of means, then the horizontal and the vertical linear pass over the whole plane.
// The row-by-row reduction must give exactly these bytes.
std::vector<std::uint8_t> TwoPassReference(const Bitmap& bitmap, int width, int height) {
    const bool grey = bitmap.ColorType == ColorType::Gray8;
    const bool alpha = !grey && bitmap.AlphaType == AlphaType::Unpremul;
    const int bands = grey ? 1 : 3;
    const int W = bitmap.Width, H = bitmap.Height;
    // The box size leaves at least twice the target size for the linear passes, where the source
    // has that much. 1600 to 100 gives boxes of 8 and so 200 means; 301 to 100 gives 1, which is
    // no prefilter.
    const int fx = std::max(1, W / (2 * width)), fy = std::max(1, H / (2 * height));
    // Rounds up so that leftover pixels get a box of their own: 2999 columns in boxes of 14 make
    // 215, the last one 3 columns wide.
    const int bw = (W + fx - 1) / fx, bh = (H + fy - 1) / fy;
    std::vector<double> box(static_cast<std::size_t>(bw) * bh * bands);
    for (int by = 0; by < bh; ++by) {
        const int y0 = by * fy, y1 = std::min(H, y0 + fy);
        for (int bx = 0; bx < bw; ++bx) {
            const int x0 = bx * fx, x1 = std::min(W, x0 + fx);
            std::uint64_t sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    if (grey) {
                        sum[0] += bitmap.Row(y)[x];
                        continue;
                    }
                    const std::uint8_t* p = bitmap.Row(y) + 4 * x;
                    for (int c = 0; c < 3; ++c) sum[c] += alpha ? p[c] * p[3] : p[c];
                }
            }
            // Divides by the pixels really in the box, since those at the right and lower edges
            // can be smaller. With alpha, the extra factor of 255 is taken out here too; a clear
            // pixel thus counts as black instead of dropping out of the mean.
            const double count = static_cast<double>(x1 - x0) * (y1 - y0) * (alpha ? 255 : 1);
            for (int c = 0; c < bands; ++c) box[(static_cast<std::size_t>(by) * bw + bx) * bands + c] = sum[c] / count;
        }
    }
    // Gives, for each output position, the first source index and the weights of a triangle
    // filter. From 200 to 100 the scale and support are 2; position 0 has its centre at 0.5 and
    // takes samples 0, 1 and 2 with weights 0.75, 0.75 and 0.25, divided by their total of 1.75.
    auto taps = [](int from, int to) {
        std::vector<std::pair<int, std::vector<double>>> result;
        const double scale = static_cast<double>(from) / to;
        const double support = std::max(1.0, scale);
        for (int i = 0; i < to; ++i) {
            const double centre = (i + 0.5) * scale - 0.5;
            // The + 1 here and the - 1 below leave out samples at exactly the support distance,
            // whose weight would be 0.
            const int lo = std::max(0, static_cast<int>(std::floor(centre - support)) + 1);
            const int hi = std::min(from - 1, static_cast<int>(std::ceil(centre + support)) - 1);
            std::vector<double> w;
            double total = 0;
            for (int j = lo; j <= hi; ++j) {
                w.push_back(std::max(0.0, 1.0 - std::abs(j - centre) / support));
                total += w.back();
            }
            // Keeps the division below from dividing by zero: the nearest sample in range takes
            // the whole weight.
            if (total <= 0) {
                result.push_back({std::clamp(static_cast<int>(std::lround(centre)), 0, from - 1), {1.0}});
                continue;
            }
            // Makes up for samples cut off at an edge, which would otherwise come out darker.
            for (double& v : w) v /= total;
            result.push_back({lo, w});
        }
        return result;
    };
    const auto across = taps(bw, width), down = taps(bh, height);
    // The horizontal pass gives width columns but still bh rows, and must be complete before the
    // vertical pass, where an output row can read several of them. Values stay doubles so that
    // rounding happens once, at the end.
    std::vector<double> rows(static_cast<std::size_t>(width) * bh * bands);
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bands; ++c) {
                double sum = 0;
                for (std::size_t k = 0; k < across[x].second.size(); ++k)
                    sum += across[x].second[k] * box[(static_cast<std::size_t>(y) * bw + across[x].first + k) * bands + c];
                rows[(static_cast<std::size_t>(y) * width + x) * bands + c] = sum;
            }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * bands);
    const std::size_t rowLength = static_cast<std::size_t>(width) * bands;
    for (int y = 0; y < height; ++y)
        for (std::size_t i = 0; i < rowLength; ++i) {
            double sum = 0;
            for (std::size_t k = 0; k < down[y].second.size(); ++k)
                sum += down[y].second[k] * rows[(down[y].first + k) * rowLength + i];
            // std::lround returns long and std::clamp takes a single type, hence the L suffixes.
            out[y * rowLength + i] = static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
        }
    return out;
}

// A busy, deterministic picture: every pixel differs from its neighbours.
std::shared_ptr<Bitmap> Busy(int width, int height, bool withAlpha) {
    auto bitmap = ColorBitmap(width, height, [](int x, int y) {
        // Unsigned arithmetic wraps by definition, so the pattern is the same on each run.
        const auto v = static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u);
        return MakeColor(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(x * 7 + y * 3));
    });
    if (withAlpha) {
        bitmap->AlphaType = AlphaType::Unpremul;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) bitmap->Row(y)[4 * x + 3] = static_cast<std::uint8_t>((x * 5 + y * 11) % 256);
    }
    return bitmap;
}

} // namespace

// Scaling row by row (as an image is decoded) gives exactly the bytes of scaling the whole
// bitmap in two passes, at large, fractional and no reduction, enlarging, and on edges.
TEST(ImageOperations, RowByRowScalingMatchesTheWholeBitmapPasses) {
    struct Case {
        int width, height, targetWidth, targetHeight;
    };
    // 1600 x 1200 has whole boxes of 8, 2999 x 2001 boxes of 14 with smaller ones at the edges,
    // and 301 x 203 a fractional factor without boxes. 7 x 900 grows to 12,857 rows, and 33 x 31
    // shrinks across while growing down.
    const Case cases[] = {{1600, 1200, 100, 75}, {2999, 2001, 100, 67}, {301, 203, 100, 67}, {64, 64, 100, 100},
                          {150, 40, 100, 27},    {200, 1, 100, 1},      {200, 5, 100, 2},    {7, 900, 100, 12857},
                          {1000, 805, 100, 80},  {100, 100, 32, 32},    {33, 31, 32, 32}};
    for (const auto& c : cases) {
        for (const bool alpha : {false, true}) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (alpha ? " alpha" : ""));
            const auto source = Busy(c.width, c.height, alpha);
            // The bytes must be equal, with no margin: a change to the arithmetic on one side,
            // even to the order of its sums, can tip a value across a rounding border.
            EXPECT_EQ(Services::Operations::MediumQualityResampler::Resize(*source, c.targetWidth, c.targetHeight),
                      TwoPassReference(*source, c.targetWidth, c.targetHeight));
        }
        const auto grey = Tests::GrayBitmap(c.width, c.height, [](int x, int y) { return static_cast<std::uint8_t>(x * 31 ^ y * 17); });
        EXPECT_EQ(Services::Operations::MediumQualityResampler::Resize(*grey, c.targetWidth, c.targetHeight),
                  TwoPassReference(*grey, c.targetWidth, c.targetHeight))
            << c.width << "x" << c.height << " grey";
    }
}

// The measures taken from rows as they come in equal the centre colour and the grey copy of
// the whole bitmap, from rows of three bytes (no alpha) or four; the failures either would
// raise on the whole bitmap come when that measure is asked for.
TEST(ImageOperations, RowMeasuresEqualTheWholeBitmapMeasures) {
    SkiaImageOperations ops;
    // Passes the rows in order and hands back the measures to be asked afterwards. By then the
    // packed buffer is gone, and in the last two cases the bitmap as well, so the measures must
    // take what they need from a row during the call.
    auto feed = [&](const Bitmap& bitmap, bool threeBytes) {
        auto measures = ops.BeginRowMeasures(100);
        measures->Begin(bitmap.Width, bitmap.Height, threeBytes ? 3 : 4, bitmap.AlphaType);
        std::vector<std::uint8_t> packed(static_cast<std::size_t>(bitmap.Width) * 3);
        for (int y = 0; y < bitmap.Height; ++y) {
            if (!threeBytes) {
                measures->Row(y, bitmap.Row(y));
                continue;
            }
            for (int x = 0; x < bitmap.Width; ++x) std::copy_n(bitmap.Row(y) + 4 * x, 3, &packed[3 * x]);
            measures->Row(y, packed.data());
        }
        return measures;
    };
    for (const auto& [w, h] : {std::pair{1600, 1200}, std::pair{301, 203}, std::pair{64, 64}, std::pair{5, 5}}) {
        for (const bool alpha : {false, true}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (alpha ? " alpha" : ""));
            const auto source = Busy(w, h, alpha);
            const auto expected = ops.ConvertToGrayScale(source.get(), 100);
            for (const bool threeBytes : {false, true}) {
                // Three bytes have no room for alpha, so the grey levels would rightly differ from
                // the expected ones.
                if (alpha && threeBytes) continue;
                auto measures = feed(*source, threeBytes);
                EXPECT_EQ(measures->CentreColour(), ops.GetCropRectColDelta(source.get()));
                const auto gray = measures->Gray();
                EXPECT_EQ(gray->Height, expected->Height);
                EXPECT_EQ(gray->RowBytes, expected->RowBytes);
                EXPECT_EQ(gray->Pixels, expected->Pixels);
            }
        }
    }

    // Width 1 has no centre block, yet feeding the rows must succeed.
    auto thin = feed(*ColorBitmap(1, 10, [](int, int) { return MakeColor(1, 1, 1); }), true);
    EXPECT_THROW(thin->CentreColour(), std::domain_error);
    // 2 x 2003 scales to 100,150 grey rows, over the limit, while its centre colour can still be
    // had.
    auto tall = feed(*ColorBitmap(2, 2003, [](int, int) { return MakeColor(1, 1, 1); }), false);
    EXPECT_NO_THROW(tall->CentreColour());
    EXPECT_THROW(tall->Gray(), std::runtime_error);
}
