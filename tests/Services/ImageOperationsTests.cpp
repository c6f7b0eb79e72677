#include "ImageTestBitmaps.h"
#include "Services/Operations/MediumQualityResampler.h"
#include "Services/Operations/SkiaImageOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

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
    halfTransparent->AlphaType = AlphaType::Unpremul;
    for (int y = 50; y < 100; ++y)
        for (int x = 0; x < 100; ++x) halfTransparent->Row(y)[4 * x + 3] = 0;
    auto flattened = ops.ConvertToGrayScale(halfTransparent.get(), 100);
    EXPECT_GT(flattened->Row(10)[50], 245);
    EXPECT_LT(flattened->Row(90)[50], 10);

    // A grey source with padded rows (width 30, stride 32) converts too.
    auto graySource = Tests::GrayBitmap(30, 20, [](int x, int) { return x < 15 ? 0 : 200; });
    ASSERT_NE(graySource->RowBytes, graySource->Width);
    auto regrey = ops.ConvertToGrayScale(graySource.get(), 30);
    EXPECT_EQ(regrey->Row(5)[2], 0);
    EXPECT_EQ(regrey->Row(5)[27], 200);
}

TEST(ImageOperations, GreyConversionArgumentFailures) {
    SkiaImageOperations ops;
    EXPECT_THROW(ops.ConvertToGrayScale(nullptr, 100), std::invalid_argument);
    Bitmap empty;
    try {
        ops.ConvertToGrayScale(&empty, 100);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("Bitmap has invalid dimensions."), std::string::npos);
    }
}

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
    five->Row(1)[4 * 1 + 3] = 0;
    EXPECT_EQ(ops.GetCropRectColDelta(five.get()), MakeColor(10, 100, 7));

    auto thin = ColorBitmap(1, 10, [](int, int) { return MakeColor(1, 1, 1); });
    EXPECT_THROW(ops.GetCropRectColDelta(thin.get()), std::domain_error);
    EXPECT_THROW(ops.GetCropRectColDelta(nullptr), std::invalid_argument);
}

TEST(ImageOperations, HexColourParsing) {
    SkiaImageOperations ops;
    struct Case {
        std::string text;
        bool ok;
        std::uint8_t r, g, b;
    };
    const Case cases[] = {
        {"#FF8000", true, 255, 128, 0}, {"  0a0B0c ", true, 10, 11, 12}, {"#abc", true, 0xaa, 0xbb, 0xcc},
        {"", false, 0, 0, 0},           {"   ", false, 0, 0, 0},         {"#12345", false, 0, 0, 0},
        {"##123456", false, 0, 0, 0},   {"12345G", false, 0x12, 0x34, 0},
    };
    for (const auto& c : cases) {
        std::uint8_t r = 9, g = 9, b = 9;
        EXPECT_EQ(ops.TryParseHexColor(c.text, r, g, b), c.ok) << c.text;
        EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{c.r, c.g, c.b})) << c.text;
    }
}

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
            const double centre = std::clamp((x + 0.5) * scale - 0.5, 0.0, c.width - 1.0);
            EXPECT_NEAR(gray->Row(5)[x], centre * 255 / (c.width - 1), 2.0) << c.width << " at " << x;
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
    auto narrow = ColorBitmap(1, 1001, [](int, int) { return MakeColor(10, 20, 30); });
    EXPECT_THROW(ops.ConvertToGrayScale(narrow.get(), 100), std::runtime_error);
    auto tallest = ColorBitmap(1, 1000, [](int, int) { return MakeColor(10, 20, 30); });
    EXPECT_EQ(ops.ConvertToGrayScale(tallest.get(), 100)->Height, SkiaImageOperations::MaxGrayHeight);
    EXPECT_EQ(SkiaImageOperations::ScaledHeight(2, 50'000'000, 100), std::numeric_limits<std::int32_t>::max());
}
