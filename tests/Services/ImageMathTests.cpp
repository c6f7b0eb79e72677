/*
 * Pins down the numeric results of the image measurements: region means, a centre patch, a spiral
 * of sample points, a cosine transform, a perceptual hash and a chroma distance. Most tests paint
 * a small grey bitmap from a function of x and y, so the expected value can be worked out by hand.
 * The operations object is created afresh in each test and no state passes between them. The final
 * test fixes the exception types and messages for bad arguments, including which check comes first
 * when two would fail.
 */
#include "ImageTestBitmaps.h"
#include "Services/Operations/SkiaImageMathOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

using namespace Velmora;
using Interfaces::Core::MakeColor;
using Services::Operations::SkiaImageMathOperations;
using Tests::GrayBitmap;
using Point = SkiaImageMathOperations::Point;

namespace {

struct Rect {
    int x, y, w, h;
};

// The right and bottom edges are excluded: a rectangle at x = 90 with width 10 covers columns 90
// to 99.
bool Inside(const Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

// Looks for the text anywhere in the message, so a parameter name in quotes is enough. E is named
// by the caller and F deduced. invalid_argument and out_of_range do not derive from each other, so
// throwing one where the other is expected escapes the catch and fails the test.
template <typename E, typename F>
void ExpectThrowWith(F&& f, const std::string& text) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected: " << text;
    } catch (const E& e) {
        EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
}

} // namespace

// Each region mean reads exactly its rectangle: with only that rectangle bright, its mean is
// 255, and one pixel off would take in a dark row or column.
TEST(ImageMath, RegionRectanglesAndCentrePatch) {
    SkiaImageMathOperations math;
    struct Case {
        int width, height;
        Rect regions[5];
        Rect patch;
    };
    // Regions come in the order top left, top right, centre, bottom left, bottom right. Centring
    // rounds down: in 67 rows the 10-pixel window starts at (67 - 10) / 2 = 28 and the 30-pixel
    // patch at (67 - 30) / 2 = 18. In the one-row bitmap the windows are cut to height 1, so the
    // top and bottom ones coincide.
    const Case cases[] = {
        {100, 67, {{0, 0, 10, 10}, {90, 0, 10, 10}, {45, 28, 10, 10}, {0, 57, 10, 10}, {90, 57, 10, 10}}, {35, 18, 30, 30}},
        {100, 1, {{0, 0, 10, 1}, {90, 0, 10, 1}, {45, 0, 10, 1}, {0, 0, 10, 1}, {90, 0, 10, 1}}, {35, 0, 30, 1}},
    };
    for (const auto& c : cases) {
        for (int r = 0; r < 5; ++r) {
            const Rect rect = c.regions[r];
            auto gray = GrayBitmap(c.width, c.height, [&](int x, int y) { return Inside(rect, x, y) ? 255 : 0; });
            EXPECT_EQ(math.GetFiCorRegDeltaPrecision(gray.get(), 10)[r], 255.0) << c.height << " region " << r;
        }
        // The patch holds 1 and its surroundings 0, so a value read from outside shows up as 0,
        // and the count (900 or 30) reveals a patch of the wrong size.
        auto gray = GrayBitmap(c.width, c.height, [&](int x, int y) { return Inside(c.patch, x, y) ? 1 : 0; });
        const auto values = math.GetMPointGridValues(gray.get());
        ASSERT_EQ(values.size(), static_cast<std::size_t>(c.patch.w * c.patch.h));
        for (double v : values) EXPECT_EQ(v, 1.0);
    }
}

TEST(ImageMath, RegionMeansRoundTiesToEvenAndPatchNorm) {
    SkiaImageMathOperations math;
    // 50 pixels of 25 and 50 of 0 sum to 1250 (mean 12.5 -> 12); of 27, 1350 (13.5 -> 14).
    for (auto [value, expected] : {std::pair{25, 12.0}, std::pair{27, 14.0}}) {
        // With a 10 x 10 bitmap and a window of 10, all five regions are the whole picture and
        // share one mean. Both values are needed: rounding halves up would turn 12.5 into 13, and
        // truncating would turn 13.5 into 13.
        auto gray = GrayBitmap(10, 10, [&](int, int y) { return y < 5 ? value : 0; });
        const auto means = math.GetFiCorRegDeltaPrecision(gray.get(), 10);
        for (double m : means) EXPECT_EQ(m, expected);
    }
    auto uniform = GrayBitmap(100, 67, [](int, int) { return 100; });
    // The result is the Euclidean norm of the patch: 900 pixels of 100 give sqrt(900 * 10000) =
    // 3000.
    EXPECT_EQ(math.GetMpointDelta(uniform.get()), 3000.0);
}

TEST(ImageMath, SpiralPointsAndMeasure) {
    SkiaImageMathOperations math;
    auto g67 = GrayBitmap(100, 67, [](int, int) { return 0; });
    const auto points = math.GetArchSpiroDeltaPoints(g67.get(), 2.0, 2.0, 0.3);
    ASSERT_EQ(points.size(), 57u);
    // These fit a radius of 2 + 2 * theta around the centre (50, 33), with theta growing by 0.3
    // and coordinates rounded. At theta 0.3 the radius is 2.6, giving (52.48, 33.77) and so (52,
    // 34); at 0.6 it is 3.2, giving (53, 35).
    const Point first[] = {{52, 33}, {52, 34}, {53, 35}, {52, 36}, {52, 37}, {50, 38}};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(points[i], first[i]) << i;
    EXPECT_EQ(points[55], (Point{25, 8}));
    EXPECT_EQ(points[56], (Point{34, 1}));

    auto g100 = GrayBitmap(100, 100, [](int, int) { return 100; });
    EXPECT_EQ(math.GetArchSpiroDeltaPoints(g100.get(), 2.0, 2.0, 0.3).size(), 83u);
    // The norm over the 83 spiral points of value 100 is 100 * sqrt(83) = 911.04, and the expected
    // result is the whole number.
    EXPECT_EQ(math.GetArkSPDelta(g100.get()), 911.0);

    auto g1 = GrayBitmap(100, 1, [](int, int) { return 0; });
    const auto line = math.GetArchSpiroDeltaPoints(g1.get(), 2.0, 2.0, 0.3);
    // The second step would fall at 2.6 * sin(0.3) = 0.77, rounded to row 1, outside a bitmap one
    // row high. The spiral ends there, even though later turns would cross row 0 again.
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0], (Point{52, 0}));

    // Values follow the points; a point outside the bitmap reads as 0.
    auto ramp = GrayBitmap(4, 4, [](int x, int y) { return 10 * y + x; });
    // Pixel (1, 2) holds 21 and would read 12 if x and y were swapped. The last two points lie one
    // column past the right edge and one before the left.
    const std::vector<Point> probe{{1, 2}, {3, 0}, {4, 0}, {-1, 1}};
    EXPECT_EQ(math.GetArchSpiroDeltaValues(ramp.get(), &probe), (std::vector<std::uint8_t>{21, 3, 0, 0}));
}

TEST(ImageMath, DiscreteCosineTransform) {
    SkiaImageMathOperations math;
    const auto flat = math.GetCoeffsDCT1D({100, 100, 100, 100});
    ASSERT_EQ(flat.size(), 4u);
    // The transform is orthonormal: the first coefficient is the sum divided by the square root of
    // the length, 400 / 2 = 200, and a constant input leaves nothing in the others.
    EXPECT_DOUBLE_EQ(flat[0], 200.0);
    for (int k = 1; k < 4; ++k) EXPECT_NEAR(flat[k], 0.0, 1e-13);
    const auto pair = math.GetCoeffsDCT1D({3, 4});
    // An orthonormal transform also keeps the length of the vector, here sqrt(9 + 16) = 5.
    EXPECT_NEAR(std::hypot(pair[0], pair[1]), 5.0, 1e-12);
    EXPECT_TRUE(math.GetCoeffsDCT1D({}).empty());
}

TEST(ImageMath, PerceptualHashOfRampsAndHammingDistance) {
    SkiaImageMathOperations math;
    auto across = GrayBitmap(32, 32, [](int x, int) { return 8 * x; });
    auto down = GrayBitmap(32, 32, [](int, int y) { return 8 * y; });
    // The two ramps are each other's transpose but hash differently, so exchanging rows and
    // columns in the transform would break both expectations.
    EXPECT_EQ(math.GetPHash(across.get(), 32, 8), 0xFEFFFEFFFEFFFEFEull);
    EXPECT_EQ(math.GetPHash(down.get(), 32, 8), 0xFFFFFFFFFFFFFF54ull);

    // A scan's grey bitmap is 100 wide and is hashed on a 32 x 32 copy: the same ramp at
    // another size hashes the same way.
    auto wide = GrayBitmap(100, 100, [](int x, int) { return static_cast<std::uint8_t>(x * 255 / 99); });
    // Resampling and the slightly steeper ramp, 0 to 255 instead of 0 to 248, may flip a bit or
    // two, so a small distance is accepted here rather than equality.
    EXPECT_LE(math.GetHammingDistance(math.GetPHash(wide.get(), 32, 8), 0xFEFFFEFFFEFFFEFEull), 2);

    // The distance counts differing bits: 255 has its eight low bits set. For 64-bit hashes it
    // runs from 0 for equal values to 64 for complements.
    EXPECT_EQ(math.GetHammingDistance(0, 255), 8);
    EXPECT_EQ(math.GetHammingDistance(0xDEADBEEFull, 0xDEADBEEFull), 0);
    EXPECT_EQ(math.GetHammingDistance(0, ~0ull), 64);
}

TEST(ImageMath, ChromaDistance) {
    SkiaImageMathOperations math;
    struct Case {
        Interfaces::Core::Color a, b;
        double expected, tolerance;
    };
    // Lightness is left out of the distance, which is why white against black comes close to 0
    // while red against blue is far apart. The first two cases fall on either side of 2.0, as
    // checked again below.
    const Case cases[] = {
        {MakeColor(128, 128, 128), MakeColor(132, 128, 128), 1.595, 0.001},
        {MakeColor(200, 100, 50), MakeColor(205, 100, 50), 2.215, 0.001},
        {MakeColor(255, 255, 255), MakeColor(0, 0, 0), 0.0117, 0.0001},
        {MakeColor(255, 0, 0), MakeColor(0, 0, 255), 175.09, 0.01},
    };
    for (const auto& c : cases) EXPECT_NEAR(math.GetCropChromaDelta(c.a, c.b), c.expected, c.tolerance);
    EXPECT_LE(math.GetCropChromaDelta(cases[0].a, cases[0].b), 2.0);
    EXPECT_GT(math.GetCropChromaDelta(cases[1].a, cases[1].b), 2.0);
    // Alpha does not count.
    EXPECT_EQ(math.GetCropChromaDelta(MakeColor(1, 2, 3, 0), MakeColor(1, 2, 3, 255)), 0.0);
}

TEST(ImageMath, ArgumentFailures) {
    SkiaImageMathOperations math;
    auto gray = GrayBitmap(32, 32, [](int, int) { return 0; });
    auto colour = Interfaces::Core::Bitmap::Allocate(4, 4, Interfaces::Core::ColorType::Rgba8888,
                                                     Interfaces::Core::AlphaType::Opaque);

    ExpectThrowWith<std::invalid_argument>([&] { math.GetFiCorRegDeltaPrecision(nullptr, 10); }, "'gray'");
    ExpectThrowWith<std::invalid_argument>([&] { math.GetMPointGridValues(nullptr); }, "'gray'");
    ExpectThrowWith<std::invalid_argument>([&] { math.GetPHash(nullptr, 32, 8); }, "'gray'");
    const std::string notGray = "Bitmap must be 8-bit grayscale (Gray8).";
    ExpectThrowWith<std::invalid_argument>([&] { math.GetFiCorRegDeltaPrecision(colour.get(), 10); }, notGray);
    ExpectThrowWith<std::invalid_argument>([&] { math.GetMPointGridValues(colour.get()); }, notGray);
    ExpectThrowWith<std::invalid_argument>([&] { math.GetArchSpiroDeltaPoints(colour.get(), 2, 2, 0.3); }, notGray);
    // Both arguments are bad here, and the expected message shows that the bitmap is checked
    // before the points. The null points get their own error further down, with a valid grey
    // bitmap.
    ExpectThrowWith<std::invalid_argument>([&] { math.GetArchSpiroDeltaValues(colour.get(), nullptr); }, notGray);
    ExpectThrowWith<std::out_of_range>([&] { math.GetFiCorRegDeltaPrecision(gray.get(), 0); }, "'windowSize'");
    ExpectThrowWith<std::invalid_argument>([&] { math.GetArchSpiroDeltaValues(gray.get(), nullptr); }, "'points'");
    // dTheta is tested before growthPerRadian.
    ExpectThrowWith<std::out_of_range>([&] { math.GetArchSpiroDeltaPoints(gray.get(), 2, 0, 0); }, "dTeta must be > 0");
    ExpectThrowWith<std::out_of_range>([&] { math.GetArchSpiroDeltaPoints(gray.get(), 2, -1, 0.3); }, "gPR must be > 0");

    const std::string sizes = "Sizes must be positive and dctSize >= reducedSize.";
    // The first call breaks dctSize >= reducedSize, the next one the rule that sizes are positive.
    ExpectThrowWith<std::out_of_range>([&] { math.GetPHash(gray.get(), 8, 9); }, sizes);
    ExpectThrowWith<std::out_of_range>([&] { math.GetPHash(gray.get(), 32, 0); }, sizes);
    // The hash takes one bit per coefficient, so 9 * 9 = 81 would not fit, while 8 * 8 = 64 fills
    // the value exactly.
    ExpectThrowWith<std::invalid_argument>([&] { math.GetPHash(gray.get(), 32, 9); },
                                           "reducedSize too large (would exceed 64 bits).");
    // An N x N bitmap is read as bytes whatever its colour type.
    auto colour32 = Interfaces::Core::Bitmap::Allocate(32, 32, Interfaces::Core::ColorType::Rgba8888,
                                                       Interfaces::Core::AlphaType::Opaque);
    // The side equals the requested 32, so this is that N x N case and no Gray8 error is raised,
    // unlike in the region, patch and spiral methods.
    EXPECT_EQ(math.GetPHash(colour32.get(), 32, 8), 0u);
}
